// PLACEHOLDER: popup menus (TPopupMenu, TMenuItem), written by its owner.
#pragma once
