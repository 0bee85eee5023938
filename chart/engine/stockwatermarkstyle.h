#pragma once

// How the chart paints the stock's name and code as a faint watermark.
struct StockWatermarkStyle
{
    bool showName = true;
    bool showCode = true;
    int nameSize = 0; // pixels; 0 chosen from the plot size
    int codeSize = 0; // pixels; 0 chosen from the name size
    int opacity = 22; // percent

    bool operator==(const StockWatermarkStyle &o) const
    {
        return showName == o.showName && showCode == o.showCode && nameSize == o.nameSize
            && codeSize == o.codeSize && opacity == o.opacity;
    }
    bool operator!=(const StockWatermarkStyle &o) const { return !(*this == o); }
};
