// PLACEHOLDER: popup menus (replaced by its owner).
