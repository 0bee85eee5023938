#pragma once

// Pixel sizes of the training room and the watchlist pools: a base size in
// design pixels times the UI scale (uiScaleFactor, 1 before the start-up
// sets it), truncated toward zero and then raised to min. Never rounded:
// the pages are laid out to these exact sizes. Any thread.
int scaledPx(int base, int min = 1);
