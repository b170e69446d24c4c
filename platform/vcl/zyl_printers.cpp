// PLACEHOLDER: printing (replaced by its owner).
