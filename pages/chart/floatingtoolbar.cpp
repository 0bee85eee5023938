#include "floatingtoolbar.h"

#include "chartpagestyle.h"
#include "drawingtoolcatalog.h"
#include "globals.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

FloatingToolBar::FloatingToolBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , iconColor(chartPageColors(skinIndex).iconNormal)
{
    setWindowTitle(QStringLiteral("绘图"));
    setObjectName(QStringLiteral("floatingDrawingToolBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const ChartPageSizes z = chartPageSizes(uiScaleFactor);
    for (const DrawingToolInfo &tool : drawingToolCatalog()) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("drawTool%1").arg(tool.id));
        button->setToolTip(tool.name);
        button->setProperty("toolId", tool.id);
        button->setAutoRaise(true);
        styleToolButton(button, z.icon, z.toolWidth, std::max(z.toolHeight, z.icon + 6));
        layout->addWidget(button);
        const int id = tool.id;
        connect(button, &QToolButton::clicked, this, [this, id] { emit toolSelected(id); });
    }
    setIconColor(iconColor);
}

void FloatingToolBar::setIconColor(const QColor &color)
{
    iconColor = color;
    const int icon = chartPageSizes(uiScaleFactor).icon;
    for (const DrawingToolInfo &tool : drawingToolCatalog()) {
        if (QToolButton *button = buttonForTool(tool.id))
            button->setIcon(loadThemedIcon(tool.iconPath, color, QSize(icon, icon)));
    }
}

QToolButton *FloatingToolBar::buttonForTool(int toolId) const
{
    return findChild<QToolButton *>(QStringLiteral("drawTool%1").arg(toolId), Qt::FindDirectChildrenOnly);
}

void FloatingToolBar::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
