// PLACEHOLDER: tests of this concern are written by its owner.
