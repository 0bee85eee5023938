#pragma once

// The stock watermark settings, which the settings page writes to
// tradeSettings (config_trade.ini):
//   "Setup/StockWatermarkShowName"  bool, default true
//   "Setup/StockWatermarkShowCode"  bool, default true
//   "Setup/StockWatermarkNameSize"  int 0..160, default 0 (chosen by the chart)
//   "Setup/StockWatermarkCodeSize"  int 0..120, default 0
//   "Setup/StockWatermarkOpacity"   int 4..80 percent, default 22
// GUI thread.

#include "stockwatermarkstyle.h"

// The five keys, clamped (a value that is no number counts as 0 first);
// the defaults without tradeSettings. Nothing is written back.
StockWatermarkStyle loadWatermarkStyle();
