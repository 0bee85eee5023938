/*
 * Builds a centred label that joins the page name to a fixed not-finished notice.
 */
#include "standinlabel.h"

#include <QLabel>

QLabel *makeStandInLabel(const QString &pageName, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("%1页面尚未完成").arg(pageName), parent);
    label->setObjectName(QStringLiteral("standInLabel"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
