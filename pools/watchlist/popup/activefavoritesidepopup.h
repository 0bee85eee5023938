#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class ActiveFavoriteSidePopupTableWidget;
class QLabel;
class QPushButton;
class QTableWidget;

// The slim pop-up beside the charts that shows the watchlist panel's active
// pool one page at a time with live quotes (代码 名称 现价 涨幅 涨跌 概念) and a
// footer with the pool's title and the previous-pool, next-pool and close
// buttons. It pages with the keys and the wheel, reorders rows by dragging,
// adds, removes and moves stocks, and takes stocks dropped on it.
//
// It reads and writes the pool file through the panel's one reader and
// writer (watchpoolfiles.h) and shares the load limit and the automatic
// sort setting with the panel. Everything else goes out by signals, which
// the main window connects. Prompts and menus go through Prompts and
// ChartMenus::runMenu, time through Clock.
//
// GUI thread only.
class ActiveFavoriteSidePopup : public QWidget
{
    Q_OBJECT
public:
    explicit ActiveFavoriteSidePopup(QWidget *parent = nullptr);
    ~ActiveFavoriteSidePopup() override;

    // Another block name starts at page 0; the same one keeps the page.
    void setPool(const QString &blockName, const QString &displayName);
    void clearPool();
    // Reloads the codes from the pool file and rebuilds the page.
    void reloadRows();
    // Fills the page's quotes; the main window's periodic refresh.
    void refreshQuotes();
    // The width the columns and the title ask for.
    int preferredWidth() const;

    QString blockName() const { return block; }
    QString displayName() const { return display; }
    // The codes loaded (up to the load limit), in display order.
    const QStringList &loadedCodes() const { return codes; }
    int currentPage() const { return page; }
    QTableWidget *table() const;

    // --- Paging
    int rowsPerPage() const;
    int pageCount() const;
    int firstRowOfPage() const;
    void pageBy(int delta);
    void showEdgePage(bool last);

    // --- Editing; each saves the file and emits poolContentChanged. A save
    // that fails says why (提示, with the system's reason), emits nothing,
    // and the rows show the file as it is.
    // A six-character code: 股票已存在, the limit warning, or refused
    // with the panel's warning when the file cannot hold it.
    bool addStock(const QString &code);
    // Removes every line of the current row's code, as the row is now.
    void removeCurrentStock();
    // Removes every line of code; false, with a line in the log, when the
    // pool no longer holds it.
    bool removeStock(const QString &code);
    // 顶置 / 放到最后 (the last position that still loads) of the stock the
    // row shows now.
    bool moveStockToEdge(int row, bool toEnd);
    // The same for a code taken earlier (a menu's).
    bool moveCodeToEdge(const QString &code, bool toEnd);

signals:
    void closeRequested();
    void stockActivated(const QString &code, const QString &name, const QString &marketHint);
    void replayRequested(const QString &code, const QString &name);
    void relativePoolSwitchRequested(int delta);
    void poolContentChanged(const QString &blockName);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *makeFooterButton(const QString &tooltip, const QString &role, const QString &iconPath);
    void applyFooterTheme();
    void updateTitle();
    void fillQuoteRows();
    // No pool: no codes, page 0, no rows.
    void clearRows();
    void sortByChange();
    void selectCode(const QString &code);
    void activateRow(int row);
    void replayRow(int row);
    void nextPage();
    bool previousPage();
    void selectRow(int row);
    void applyRowOrder();
    void onHeaderClicked(int section);
    void showHeaderMenu(const QPoint &globalPos);
    void showRowMenu(int row, const QPoint &globalPos);
    bool dropFavStock(QDropEvent *event);
    void stampInteraction();
    int clampedPage() const;

    QLabel *title = nullptr;
    QPushButton *previousButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *closeButton = nullptr;
    ActiveFavoriteSidePopupTableWidget *quoteTable = nullptr;
    QString block;
    QString display;
    QStringList codes;
    int page = 0;
    // Last paging or row activation, Clock::monotonicMs(); -1 none.
    qint64 lastInteractionMs = -1;
};
