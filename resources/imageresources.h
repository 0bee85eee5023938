#pragma once

// Pictures compiled into the program (":/images/"): the layout previews of
// the settings page.

// Makes them readable; call before the first picture is loaded. Registers
// them once: later calls do nothing.
void initImageResources();
