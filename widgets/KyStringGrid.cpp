/*
 * A string grid built on QTableView. Its texts live in a row-major vector or come from a
 * CellSource callback until the first write copies them in. The inner Model shows the grid to the
 * view: the first headerRows() grid rows appear in the horizontal header, so grid row = model row
 * + headerRows(). The Delegate paints every cell through drawCell and turns Tab and Enter in a
 * cell editor into the grid's own moves. Setters that change texts or size notify the model or
 * reset it, and resetModel reapplies the column widths, the selection and the stretched column.
 * Free functions move rectangular ranges between the grid and tab-separated text or the clipboard.
 */
#include "widgets/KyStringGrid.h"

#include "core/Errors.h"
#include "widgets/QtPrompter.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velnor::ui {

// The low byte is red and the high byte is blue, as in SetFormColor.
QColor ColorFromBGR(unsigned bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------
// The table model: rows below the header line (row 0 is the header when the
// grid has fixed rows).

class TKyStringGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TKyStringGrid& grid) : QAbstractTableModel(&grid), g_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Header rows are not model rows. For example, 13 grid rows with one header row give 12
        // model rows.
        return parent.isValid() ? 0 : g_.rowCount_ - g_.headerRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : g_.colCount_;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Model row 0 is grid row headerRows().
        const int row = index.row() + g_.headerRows();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return g_.Cells(index.column(), row);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only grid row 0 reaches the header. Without header rows the header has no text.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && g_.headerRows() > 0)
            return g_.Cells(section, 0);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Editability is decided by the grid in grid coordinates, so fixed cells and read-only
        // columns stay closed.
        if (g_.isCellEditable(index.column(), index.row() + g_.headerRows()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        // Goes through setCells, which drops a cell source first and then reports the change back
        // through cellChanged.
        g_.setCells(index.column(), index.row() + g_.headerRows(), value.toString());
        return true;
    }
    // Used after changes in size or source, where the counts change as a whole and per-cell
    // signals would not be enough.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void cellChanged(int col, int row)
    {
        // A change in a header row repaints that header section, and any other change repaints one
        // cell.
        if (row < g_.headerRows())
            emit headerDataChanged(Qt::Horizontal, col, col);
        else {
            const QModelIndex i = index(row - g_.headerRows(), col);
            emit dataChanged(i, i, {Qt::DisplayRole});
        }
    }
    void rowChanged(int row)
    {
        // With no columns there is no valid index range to report.
        if (g_.colCount_ == 0)
            return;
        if (row < g_.headerRows())
            emit headerDataChanged(Qt::Horizontal, 0, g_.colCount_ - 1);
        else
            emit dataChanged(index(row - g_.headerRows(), 0), index(row - g_.headerRows(), g_.colCount_ - 1),
                             {Qt::DisplayRole});
    }

private:
    TKyStringGrid& g_;
};

class TKyStringGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TKyStringGrid& grid) : QStyledItemDelegate(&grid), g_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row is given in grid coordinates, so drawCell can tell fixed cells apart and apply
        // the onDrawCell hook.
        g_.drawCell(*painter, index.column(), index.row() + g_.headerRows(), option.rect,
                    (option.state & QStyle::State_Selected) != 0);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            // Ctrl+Tab and Ctrl+Shift+Tab keep the typed text and pass the focus to the next or
            // previous control of the form. The focus moves forward only for Tab without Shift.
            if (tab && (key->modifiers() & Qt::ControlModifier)) {
                // Ctrl+Tab keeps the typed text and leaves the grid.
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                g_.leaveGrid(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // Shift+Tab that arrives as Key_Tab asks for EditPreviousItem, which the grid's
            // closeEditor turns into a move to the previous editable cell.
            if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)) {
                emit commitData(editor);
                emit closeEditor(editor, EditPreviousItem);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter commits the cell, as in a spreadsheet, and does not
                // reach the dialog's default button.
                emit commitData(editor);
                // SubmitModelCache closes the editor without moving the current cell. Returning
                // true keeps the key away from the dialog.
                emit closeEditor(editor, SubmitModelCache);
                return true;
            }
        }
        // Other keys go to QStyledItemDelegate, which among other things turns a plain Tab into
        // EditNextItem and Escape into a revert.
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TKyStringGrid& g_;
};

// ---------------------------------------------------------------------------

TKyPopupMenu::TKyPopupMenu(TKyStringGrid* grid) : QMenu(grid), strGrid_(grid)
{
    // Each action's object name is the key that clickPopupMenu dispatches on.
    setObjectName(QStringLiteral("KyPopupMenu"));
    const struct {
        const char* caption;
        const char* name;
    } items[] = {{QT_TR_NOOP("Select all"), "mnItemSelectAll"},
                 {QT_TR_NOOP("Copy"), "mnItemCopy"},
                 {QT_TR_NOOP("Paste"), "mnItemPaste"},
                 {QT_TR_NOOP("Save to CSV-file"), "mnSaveCSV"}};
    for (const auto& item : items) {
        QAction* a = addAction(tr(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        const QString name = a->objectName();
        // The name is captured by value, so the slot depends only on the grid and not on the
        // action.
        connect(a, &QAction::triggered, grid, [grid, name] { grid->clickPopupMenu(name); });
    }
}

void TKyPopupMenu::updateItems()
{
    // Paste is enabled only when the grid is editable or paste on a non-editable grid is allowed,
    // the same test KyClipboardToFitStringGrid makes.
    if (QAction* paste = findChild<QAction*>(QStringLiteral("mnItemPaste")))
        paste->setEnabled(strGrid_->isEditable() || strGrid_->goPasteNonEditable());
}

void TKyPopupMenu::Popup(const QPoint& globalPos)
{
    // The items are refreshed on each opening because editability can change between openings.
    updateItems();
    popup(globalPos);
}

// ---------------------------------------------------------------------------

TKyStringGrid::TKyStringGrid(QWidget* parent)
    : QTableView(parent),
      cellColor_(ColorFromBGR(KYSTRGRDDEFAULTCOLOR)),
      fixedColor_(ColorFromBGR(KYSTRGRDDEFAULTFIXEDCOLOR)),
      selectedCellColor_(ColorFromBGR(KYSTRGRDDEFAULTSELECTEDCELLCOLOR)),
      selectedFontColor_(ColorFromBGR(KYSTRGRDDEFAULTSELECTEDFONTCOLOR)),
      model_(new Model(*this)),
      popup_(new TKyPopupMenu(this))
{
    // The column widths of the forms are made for text of this size in 18-pixel rows.
    QFont f = font();
    // A pixel size rather than a point size, so the text keeps the same height on every screen.
    f.setPixelSize(11);
    setFont(f);
    // The storage starts at the default colCount_ × rowCount_, with a default width of 64 pixels
    // for each column.
    cells_.resize(std::size_t(colCount_) * std::size_t(rowCount_));
    colWidths_.assign(std::size_t(colCount_), 64);
    setModel(model_);
    setItemDelegate(new Delegate(*this));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One pixel more than a row, so that the header row is as high as a cell row plus its bottom
    // line.
    h->setFixedHeight(defaultRowHeight_ + 1);
    h->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: black; "
                                     "border: 0px; border-right: 1px solid #a0a0a0; "
                                     "border-bottom: 1px solid #a0a0a0; padding-left: 2px; }")
                         .arg(fixedColor_.name()));
    // Clicks on the header are seen by eventFilter, so mousePressed and doubleClicked also cover
    // row 0.
    h->viewport()->installEventFilter(this);
    connect(h, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // Records widths that the user drags. fitting_ makes the handler ignore the resizes the
        // grid makes itself, which would otherwise call applyFitColumn again from inside
        // applyFitColumn.
        if (col >= 0 && col < int(colWidths_.size()) && !fitting_) {
            colWidths_[std::size_t(col)] = size;
            applyFitColumn();
        }
    });
    // The palette and selection policy come before resetModel, which then applies the widths,
    // header visibility and the starting cell.
    updatePalette();
    applySelectionPolicy();
    resetModel();
}

TKyStringGrid::~TKyStringGrid() = default;

Prompter& TKyStringGrid::prompter()
{
    // An injected prompter takes precedence. Otherwise the grid creates its own QtPrompter on
    // first use and keeps it.
    if (prompter_)
        return *prompter_;
    if (!ownPrompter_)
        ownPrompter_ = std::make_unique<QtPrompter>();
    return *ownPrompter_;
}

QString TKyStringGrid::Cells(int col, int row) const
{
    // Out-of-range cells read as empty strings, so the copy and CSV code may ask beyond the edges.
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return {};
    // While a source is set it answers every read, and cells_ is empty.
    if (source_)
        return source_(col, row);
    // Row-major: with 3 columns, cell (1, 2) is at 2 × 3 + 1 = 7.
    return cells_[std::size_t(row) * std::size_t(colCount_) + std::size_t(col)];
}

void TKyStringGrid::setCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return;
    // Without this the source would keep answering reads and the write would be lost.
    holdTexts();
    cells_[std::size_t(row) * std::size_t(colCount_) + std::size_t(col)] = text;
    model_->cellChanged(col, row);
}

void TKyStringGrid::setRow(int row, const QStringList& texts)
{
    if (row < 0 || row >= rowCount_)
        return;
    holdTexts();
    // Texts beyond the last column are dropped, and columns without a text keep their old value.
    const int n = std::min<int>(colCount_, int(texts.size()));
    for (int c = 0; c < n; ++c)
        cells_[std::size_t(row) * std::size_t(colCount_) + std::size_t(c)] = texts[c];
    model_->rowChanged(row);
}

void TKyStringGrid::assign(int cols, int rows, std::vector<QString> cells)
{
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    // A shorter vector is padded with empty strings and a longer one is cut, so cells_ always
    // holds exactly cols × rows.
    cells.resize(std::size_t(cols) * std::size_t(rows));
    cells_ = std::move(cells);
    source_ = nullptr;
    colCount_ = cols;
    rowCount_ = rows;
    // Existing columns keep their widths and new ones get 64.
    colWidths_.resize(std::size_t(cols), 64);
    resetModel();
}

void TKyStringGrid::assignSource(int cols, int rows, CellSource source)
{
    // From here on, reads go to the source until the first write.
    cells_.clear();
    source_ = std::move(source);
    colCount_ = std::max(cols, 0);
    rowCount_ = std::max(rows, 0);
    colWidths_.resize(std::size_t(colCount_), 64);
    resetModel();
}

void TKyStringGrid::holdTexts()
{
    if (!source_)
        return;
    // Copies every source value once, which takes colCount_ × rowCount_ calls. After that, writes
    // go to cells_ alone.
    std::vector<QString> cells(std::size_t(colCount_) * std::size_t(rowCount_));
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < colCount_; ++c)
            cells[std::size_t(r) * std::size_t(colCount_) + std::size_t(c)] = source_(c, r);
    cells_ = std::move(cells);
    source_ = nullptr;
}

void TKyStringGrid::setColCount(int n)
{
    n = std::max(n, 0);
    if (n == colCount_)
        return;
    holdTexts();
    // The storage is rebuilt because the row stride changes. For example, going from 3 to 2
    // columns keeps columns 0 and 1 of each row and drops column 2.
    std::vector<QString> cells(std::size_t(n) * std::size_t(rowCount_));
    const int keep = std::min(n, colCount_);
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < keep; ++c)
            cells[std::size_t(r) * std::size_t(n) + std::size_t(c)] =
                std::move(cells_[std::size_t(r) * std::size_t(colCount_) + std::size_t(c)]);
    cells_ = std::move(cells);
    colCount_ = n;
    colWidths_.resize(std::size_t(n), 64);
    resetModel();
}

void TKyStringGrid::setRowCount(int n)
{
    n = std::max(n, 0);
    if (n == rowCount_)
        return;
    holdTexts();
    rowCount_ = n;
    // Row-major storage lets whole rows be added or dropped at the end with a plain resize.
    cells_.resize(std::size_t(n) * std::size_t(colCount_));
    resetModel();
}

void TKyStringGrid::setFixedRows(int n)
{
    fixedRows_ = std::max(n, 0);
    // resetModel reads headerRows() again for the model's row count and the header's visibility.
    resetModel();
}

void TKyStringGrid::setFixedCols(int n)
{
    fixedCols_ = std::max(n, 0);
    // Fixed columns only change colours and editability, so a repaint is enough.
    viewport()->update();
}

int TKyStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < colCount_ ? colWidths_[std::size_t(col)] : 0;
}

void TKyStringGrid::setColWidths(int col, int width)
{
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[std::size_t(col)] = std::max(width, 0);
    // Keeps the sectionResized handler from recording the width a second time.
    fitting_ = true;
    horizontalHeader()->resizeSection(col, colWidths_[std::size_t(col)]);
    fitting_ = false;
    // The stretched column follows every change, its own width included.
    applyFitColumn();
}

void TKyStringGrid::setDefaultRowHeight(int h)
{
    // At least 1, the minimum section size set in the constructor.
    defaultRowHeight_ = std::max(h, 1);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    horizontalHeader()->setFixedHeight(defaultRowHeight_ + 1);
}

void TKyStringGrid::setOptions(unsigned options)
{
    options_ = options;
    // The new options take effect at once for the selection behaviour, the selection mode and the
    // edit triggers.
    applySelectionPolicy();
}

void TKyStringGrid::setColReadOnly(int col, bool readOnly)
{
    // The list holds each column at most once.
    const auto it = std::find(readOnlyCols_.begin(), readOnlyCols_.end(), col);
    if (readOnly && it == readOnlyCols_.end())
        readOnlyCols_.push_back(col);
    else if (!readOnly && it != readOnlyCols_.end())
        readOnlyCols_.erase(it);
}

bool TKyStringGrid::isCellEditable(int col, int row) const
{
    // A cell is editable only when the grid is editable, the cell lies outside the fixed rows and
    // columns and inside the grid, and its column is not read-only.
    return isEditable() && row >= fixedRows_ && col >= fixedCols_ && col < colCount_ && row < rowCount_ &&
           std::find(readOnlyCols_.begin(), readOnlyCols_.end(), col) == readOnlyCols_.end();
}

void TKyStringGrid::CurrentCell(int& col, int& row) const
{
    const QModelIndex i = currentIndex();
    // Both values are -1 when there is no current cell. Otherwise the row is in grid coordinates.
    col = i.isValid() ? i.column() : -1;
    row = i.isValid() ? i.row() + headerRows() : -1;
}

void TKyStringGrid::setCurrentCell(int col, int row)
{
    // An index that is out of range comes out invalid and is ignored by moveTo.
    moveTo(model_->index(row - headerRows(), col));
}

void TKyStringGrid::applySelectionPolicy()
{
    // goRowSelect selects whole rows, and goRangeSelect allows contiguous ranges instead of single
    // cells.
    setSelectionBehavior((options_ & goRowSelect) ? SelectRows : SelectItems);
    setSelectionMode((options_ & goRangeSelect) ? ContiguousSelection : SingleSelection);
    // A grid that is not editable opens no editor on any trigger.
    setEditTriggers(isEditable() ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

void TKyStringGrid::updatePalette()
{
    QPalette p = palette();
    // The Active and Inactive groups get the same colours, so a selection looks the same when the
    // grid loses the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, selectedCellColor_);
        p.setColor(group, QPalette::HighlightedText, selectedFontColor_);
        p.setColor(group, QPalette::Base, cellColor_);
    }
    setPalette(p);
    viewport()->update();
}

void TKyStringGrid::setSelectedCellColor(const QColor& c)
{
    selectedCellColor_ = c;
    updatePalette();
}

void TKyStringGrid::setSelectedFontColor(const QColor& c)
{
    selectedFontColor_ = c;
    updatePalette();
}

void TKyStringGrid::setGoPasteNonEditable(bool v)
{
    pasteNonEditable_ = v;
}

void TKyStringGrid::resetModel()
{
    // Read before the reset, which clears the selection model.
    const TGridRect sel = Selection();
    const bool hadSelection = selectionModel() && selectionModel()->hasSelection();
    model_->reset();
    // resetModel runs many times. UniqueConnection keeps the slot from being connected twice.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TKyStringGrid::onSelectionChanged, Qt::UniqueConnection);
    fitting_ = true;
    // The reset loses the section sizes, so the stored widths are applied again without being
    // recorded.
    for (int c = 0; c < colCount_; ++c)
        horizontalHeader()->resizeSection(c, colWidths_[std::size_t(c)]);
    fitting_ = false;
    horizontalHeader()->setVisible(headerRows() > 0);
    // The old selection is clamped to the new size. For example, rows 5–9 in a grid shrunk to 7
    // rows become rows 5–6.
    if (hadSelection && rowCount_ > headerRows() && colCount_ > 0) {
        TGridRect r = sel;
        r.Right = std::min(r.Right, colCount_ - 1);
        r.Bottom = std::min(r.Bottom, rowCount_ - 1);
        r.Left = std::min(r.Left, r.Right);
        r.Top = std::min(r.Top, r.Bottom);
        setSelection(r);
    } else if (selectionModel() && model_->rowCount() > 0 && colCount_ > 0) {
        // The keyboard starts on the cell a selection defaults to, so that
        // the cell it marks is the one the commands on the selection take.
        // The list stays where it was scrolled to.
        const int row = std::clamp(fixedRows_ - headerRows(), 0, model_->rowCount() - 1);
        const int col = std::clamp(fixedCols_, 0, colCount_ - 1);
        const bool scrolls = hasAutoScroll();
        // Auto-scroll is switched off so that setting the current index does not move the scrolled
        // list.
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
    }
    applyFitColumn();
}

void TKyStringGrid::onSelectionChanged()
{
    // Any change from the selection model ends the whole-grid state that SelectAll set.
    selectAllActive_ = false;
    viewport()->update();
}

TGridRect TKyStringGrid::Selection() const
{
    if (selectAllActive_)
        return {0, 0, std::max(colCount_ - 1, 0), std::max(rowCount_ - 1, 0)};
    const int hr = headerRows();
    QItemSelectionModel* sm = selectionModel();
    if (sm && sm->hasSelection()) {
        // The starting bounds are inverted so that the first range sets them. The result is the
        // bounding box of all ranges: model rows 2–3 and 5–6 with one header row give Top 3 and
        // Bottom 7.
        TGridRect r{colCount_, rowCount_, -1, -1};
        for (const QItemSelectionRange& range : sm->selection()) {
            r.Left = std::min(r.Left, range.left());
            r.Right = std::max(r.Right, range.right());
            r.Top = std::min(r.Top, range.top() + hr);
            r.Bottom = std::max(r.Bottom, range.bottom() + hr);
        }
        return r;
    }
    if (sm && sm->currentIndex().isValid()) {
        const QModelIndex i = sm->currentIndex();
        // Without a selection, the current cell alone is taken.
        return {i.column(), i.row() + hr, i.column(), i.row() + hr};
    }
    // With neither, the first non-fixed cell is taken.
    return {fixedCols_, fixedRows_, fixedCols_, fixedRows_};
}

void TKyStringGrid::setSelection(const TGridRect& rect)
{
    QItemSelectionModel* sm = selectionModel();
    if (!sm)
        return;
    const int hr = headerRows();
    // Grid rows become model rows and are clamped, so header rows drop out. A Top of 0 with one
    // header row becomes model row 0.
    const int top = std::max(rect.Top - hr, 0);
    const int bottom = std::min(rect.Bottom - hr, model_->rowCount() - 1);
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, colCount_ - 1);
    sm->clearSelection();
    if (top > bottom || left > right)
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
    if (options_ & goRowSelect)
        flags |= QItemSelectionModel::Rows;
    // The current index goes to the top-left corner without selecting anything, and then the whole
    // range is selected.
    sm->setCurrentIndex(model_->index(top, left), QItemSelectionModel::NoUpdate);
    sm->select(QItemSelection(model_->index(top, left), model_->index(bottom, right)), flags);
}

void TKyStringGrid::SelectAll()
{
    setSelection({0, 0, colCount_ - 1, rowCount_ - 1});
    // Set after setSelection, because the selectionChanged it triggers clears the flag.
    selectAllActive_ = true;
}

void TKyStringGrid::MouseToCell(const QPoint& pos, int& col, int& row) const
{
    col = -1;
    row = -1;
    const QHeaderView* h = horizontalHeader();
    // pos is in the grid widget's coordinates. A point on the visible header gives row 0 and the
    // column under it.
    if (h->isVisible()) {
        const QPoint hp = h->viewport()->mapFrom(this, pos);
        if (h->viewport()->rect().contains(hp)) {
            col = h->logicalIndexAt(hp.x());
            row = col >= 0 ? 0 : -1;
            return;
        }
    }
    const QPoint vp = viewport()->mapFrom(this, pos);
    if (!viewport()->rect().contains(vp))
        return;
    const int r = rowAt(vp.y());
    const int c = columnAt(vp.x());
    // A point in the viewport but beyond the last row or column gives -1.
    if (r < 0 || c < 0)
        return;
    col = c;
    row = r + headerRows();
}

void TKyStringGrid::SetFitColToWidth(int col)
{
    fitColToWidth_ = col;
    applyFitColumn();
}

void TKyStringGrid::applyFitColumn()
{
    // A fit column of -1, or any column out of range, turns stretching off. fitting_ stops
    // re-entry from the header's resize signal.
    if (fitting_ || fitColToWidth_ < 0 || fitColToWidth_ > colCount_ - 1)
        return;
    int sum = 0;
    for (int w : colWidths_)
        sum += w;
    const int width = viewport()->width();
    // Grid lines are drawn inside the cells here, so they take no width of their own.
    const int current = colWidths_[std::size_t(fitColToWidth_)];
    // The fit column takes up what the other columns leave over. With a 500-pixel viewport and
    // widths 80, 64 and 200 (column 2 fitted), the sum is 344 and the wanted width is 200 + 500 −
    // 344 = 356. It never drops below KYMINCOLWIDTH.
    const int wanted = std::max(KYMINCOLWIDTH, current + width - sum);
    // Skips the resize when both the stored and the shown width already match.
    if (wanted == current && horizontalHeader()->sectionSize(fitColToWidth_) == wanted)
        return;
    colWidths_[std::size_t(fitColToWidth_)] = wanted;
    fitting_ = true;
    horizontalHeader()->resizeSection(fitColToWidth_, wanted);
    fitting_ = false;
}

void TKyStringGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The viewport width changed, so the fit column is worked out again.
    applyFitColumn();
}

void TKyStringGrid::drawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected) const
{
    const bool fixed = row < fixedRows_ || col < fixedCols_;
    painter.save();
    // The selection colour wins over the fixed colour, and the fixed colour over the cell colour.
    painter.fillRect(rect, selected ? selectedCellColor_ : (fixed ? fixedColor_ : cellColor_));
    painter.setPen(selected ? selectedFontColor_ : palette().color(QPalette::Text));
    painter.setClipRect(rect);
    // Drawn with a 2-pixel indent and clipped to the cell, because word wrap is off and long text
    // is cut.
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Cells(col, row));
    painter.restore();
    // The hook runs after the default painting, inside its own save and restore, so whatever it
    // changes in the painter does not carry over.
    if (onDrawCell_) {
        painter.save();
        onDrawCell_(painter, col, row, rect, selected);
        painter.restore();
    }
}

void TKyStringGrid::mousePressEvent(QMouseEvent* event)
{
    // Viewport coordinates are shifted by the viewport's position into the grid widget's
    // coordinates that MouseToCell expects. The signal goes out before the view handles the press.
    emit mousePressed(event->button(), event->position().toPoint() + viewport()->pos());
    QTableView::mousePressEvent(event);
}

void TKyStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Emitted after the base handling, which may already have opened an editor.
    emit doubleClicked();
}

bool TKyStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Header clicks are mapped into the same grid coordinates as in mousePressEvent. The
            // event is not consumed.
            emit mousePressed(me->button(), horizontalHeader()->viewport()->mapTo(this, me->position().toPoint()));
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            emit doubleClicked();
        }
    }
    return QTableView::eventFilter(watched, event);
}

QModelIndex TKyStringGrid::nextEditable(const QModelIndex& from, bool forward) const
{
    const int rows = model_->rowCount();
    const int cols = colCount_;
    if (rows <= 0 || cols <= 0)
        return {};
    // Walks the cells in reading order, numbered row × cols + column. With 4 columns, (row 1, col
    // 3) is 7, and the next position 8 is (row 2, col 0).
    const int last = rows * cols - 1;
    // An invalid start begins just before the first cell when going forward, or just after the
    // last when going back. If no editable cell is found, the result is an invalid index.
    int pos = from.isValid() ? from.row() * cols + from.column() : (forward ? -1 : last + 1);
    for (pos += forward ? 1 : -1; pos >= 0 && pos <= last; pos += forward ? 1 : -1)
        if (isCellEditable(pos % cols, pos / cols + headerRows()))
            return model_->index(pos / cols, pos % cols);
    return {};
}

QModelIndex TKyStringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Grids that cannot be edited use the normal navigation, including moves through non-editable
    // cells.
    if (!isEditable())
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    int dc = 0, dr = 0;
    switch (cursorAction) {
    case MoveNext:
        return nextEditable(current, true);
    case MovePrevious:
        return nextEditable(current, false);
    case MoveLeft: dc = -1; break;
    case MoveRight: dc = 1; break;
    case MoveUp: dr = -1; break;
    case MoveDown: dr = 1; break;
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
    // With no current cell, an arrow key goes to the first editable cell.
    if (!current.isValid())
        return nextEditable(current, true);
    // The nearest editable cell that way; the arrow keys do not leave the grid.
    for (int c = current.column() + dc, r = current.row() + dr;
         c >= 0 && c < colCount_ && r >= 0 && r < model_->rowCount(); c += dc, r += dr)
        if (isCellEditable(c, r + headerRows()))
            return model_->index(r, c);
    return current;
}

void TKyStringGrid::moveTo(const QModelIndex& index)
{
    if (!index.isValid() || !selectionModel())
        return;
    // ClearAndSelect makes the selection follow the keyboard, row by row when rows are selected.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (options_ & goRowSelect)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

void TKyStringGrid::leaveGrid(bool forward)
{
    // QWidget's own chain walk, not the item view's cell-to-cell one.
    QAbstractScrollArea::focusNextPrevChild(forward);
}

void TKyStringGrid::keyPressEvent(QKeyEvent* event)
{
    // A persistent index stays valid even if handling the key resets the model.
    const QPersistentModelIndex before = currentIndex();
    handleKey(event);
    const QModelIndex after = currentIndex();
    // keyMovedTo reports grid coordinates, and only for an actual move.
    if (after.isValid() && after != before)
        emit keyMovedTo(after.column(), after.row() + headerRows());
}

void TKyStringGrid::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool forward = key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // Tab moves between editable cells. With Ctrl, or when no editable cell is left in that
        // direction, the focus moves on to the next control.
        const QModelIndex next = isEditable() && !(event->modifiers() & Qt::ControlModifier)
                                     ? nextEditable(currentIndex(), forward)
                                     : QModelIndex();
        if (next.isValid())
            moveTo(next);
        else
            leaveGrid(forward);
        event->accept();
        return;
    }
    // Copy and paste as a spreadsheet does them (while a cell is being typed
    // in, its editor has the keys).
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        // Runs through Guarded with the grid's prompter, as the popup commands do.
        Guarded(prompter(), this, [this] { CopySelection(); });
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        Guarded(prompter(), this, [this] { PasteAtSelection(); });
        return;
    }
    // Enter is turned into enterPressed only on a grid that cannot be edited and only when
    // something is connected to that signal. Otherwise the view gets the key.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !isEditable() &&
        isSignalConnected(QMetaMethod::fromSignal(&TKyStringGrid::enterPressed))) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TKyStringGrid::focusInEvent(QFocusEvent* event)
{
    // Tab into an editable grid starts at its first editable cell, Shift+Tab
    // at its last one.
    if (isEditable() && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        // Tab starts at the first editable cell and Shift+Tab at the last.
        const QModelIndex start = nextEditable({}, event->reason() == Qt::TabFocusReason);
        if (start.isValid())
            moveTo(start);
    }
    QTableView::focusInEvent(event);
    // The dotted keyboard frame is drawn only while the grid has the focus, so it must be
    // repainted when the focus changes.
    viewport()->update();
}

void TKyStringGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TKyStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The frame may span a whole row, more than the two cells the view repaints.
    viewport()->update();
}

QRect TKyStringGrid::keyboardFrame() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Without row selection the frame is the current cell's rectangle.
    if (!(options_ & goRowSelect))
        return visualRect(current);
    // With row selection the frame spans all columns, starting at the horizontal scroll offset.
    return {-horizontalOffset(), rowViewportPosition(current.row()), horizontalHeader()->length(),
            rowHeight(current.row())};
}

void TKyStringGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QRect frame = keyboardFrame();
    // No frame without the focus or without a current cell.
    if (!hasFocus() || frame.isEmpty())
        return;
    // Drawn in the text colour of the cells it lies on, so that it shows on
    // a selected cell too.
    const bool selected = selectionModel() && selectionModel()->isSelected(currentIndex());
    QPainter painter(viewport());
    painter.setPen(QPen(selected ? selectedFontColor_ : palette().color(QPalette::Text), 1, Qt::DotLine));
    // Shrunk by one pixel so that the one-pixel pen stays inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

void TKyStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Only EditNextItem and EditPreviousItem are handled here. Any other hint, such as
    // SubmitModelCache or RevertModelCache, gets the standard behaviour.
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab while typing: the cell is kept, and the keyboard moves on as without an editor.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    const QModelIndex next = nextEditable(currentIndex(), forward);
    // Past the first or last editable cell, the focus moves on to the next control, as Tab does
    // without an editor.
    if (next.isValid())
        moveTo(next);
    else
        leaveGrid(forward);
}

void TKyStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu refreshes its Paste item before it opens.
    popup_->Popup(event->globalPos());
    event->accept();
}

void TKyStringGrid::KyStringGridToClipboard(int FirstCol, int EndCol, int FirstRow, int EndRow) const
{
    StringGridToClipboard(*this, FirstCol, EndCol, FirstRow, EndRow);
}

void TKyStringGrid::KyClipboardToFitStringGrid(int StartCol, int StartRow)
{
    // Fit is true, so the pasted text never makes the grid grow, and anything beyond its edges is
    // dropped.
    if (isEditable() || pasteNonEditable_)
        ClipboardToStringGrid(*this, StartCol, StartRow, true);
}

void TKyStringGrid::clickPopupMenu(const QString& itemName)
{
    Guarded(prompter(), this, [&] {
        if (itemName == QLatin1String("mnItemSelectAll")) {
            SelectAll();
        } else if (itemName == QLatin1String("mnItemCopy")) {
            // Copy takes the whole grid, including the header row, unless the grid allows range
            // selection and is not editable. Only then does it copy the selection.
            if (!(options_ & goRangeSelect) || isEditable()) {
                KyStringGridToClipboard(0, colCount_ - 1, 0, rowCount_ - 1);
            } else {
                const TGridRect s = Selection();
                KyStringGridToClipboard(s.Left, s.Right, s.Top, s.Bottom);
            }
        } else if (itemName == QLatin1String("mnItemPaste")) {
            PasteAtSelection();
        } else if (itemName == QLatin1String("mnSaveCSV")) {
            QString name = prompter().saveFileName(this, tr("Save to CSV-file"), QString(),
                                                   tr("comma-separated values (*.csv *.CSV)"));
            // An empty name means the dialog was cancelled.
            if (name.isEmpty())
                return;
            // ".csv" is appended only when the name has no suffix, so "data" becomes "data.csv"
            // while "data.txt" stays as it is.
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".csv");
            saveToCSV(name);
        }
    });
}

void TKyStringGrid::CopySelection() const
{
    const TGridRect s = Selection();
    KyStringGridToClipboard(s.Left, s.Right, s.Top, s.Bottom);
}

void TKyStringGrid::PasteAtSelection()
{
    const TGridRect s = Selection();
    // Pasting never starts inside the fixed rows or columns.
    const int row = std::max(s.Top, fixedRows_);
    int col = std::max(s.Left, fixedCols_);
    // Labels beside the values (the month names) are not pasted over.
    while (col < colCount_ - 1 && std::find(readOnlyCols_.begin(), readOnlyCols_.end(), col) != readOnlyCols_.end())
        ++col;
    KyClipboardToFitStringGrid(col, row);
}

void TKyStringGrid::saveToCSV(const QString& fileName) const
{
    // An open, write, flush or close that fails throws the same IoError with the file name.
    const auto fail = [&fileName] {
        return IoError(QStringLiteral("Unable to write to file:\n%1").arg(fileName).toStdString());
    };
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fail();
    QByteArray line;
    for (int r = 0; r < rowCount_; ++r) {
        line.clear();
        for (int c = 0; c < colCount_; ++c) {
            const QString text = Cells(c, r);
            // Cells that contain a comma are put in double quotes. The text is written in UTF-8.
            if (text.contains(QLatin1Char(',')))
                line += '"' + text.toUtf8() + '"';
            else
                line += text.toUtf8();
            // Commas separate the cells and CR LF ends each row. For example, the cells a and b,c
            // give the line a,"b,c" followed by CR LF.
            line += (c == colCount_ - 1) ? QByteArrayLiteral("\r\n") : QByteArrayLiteral(",");
        }
        // A short write counts as a failure.
        if (file.write(line) != line.size())
            throw fail();
    }
    if (!file.flush())
        throw fail();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw fail();
}

// ---------------------------------------------------------------------------

QString StringGridToText(const TKyStringGrid& grid, int FirstCol, int EndCol, int FirstRow, int EndRow)
{
    QString text;
    for (int r = FirstRow; r <= EndRow; ++r) {
        for (int c = FirstCol; c <= EndCol; ++c) {
            // Tabs go between the cells and CR LF after every row, the last one included. A 2 × 2
            // range a, b, c, d gives "a\tb\r\nc\td\r\n". Empty ranges give empty text.
            if (c > FirstCol)
                text += QLatin1Char('\t');
            text += grid.Cells(c, r);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void StringGridToClipboard(const TKyStringGrid& grid, int FirstCol, int EndCol, int FirstRow, int EndRow)
{
    QGuiApplication::clipboard()->setText(StringGridToText(grid, FirstCol, EndCol, FirstRow, EndRow));
}

void TextToStringGrid(TKyStringGrid& grid, const QString& text, int StartCol, int StartRow, bool Fit)
{
    // Empty text leaves the grid untouched.
    if (text.isEmpty())
        return;
    int i = StartRow;
    int j = StartCol;
    QString pending;
    // Without Fit the grid first grows to reach the start cell. With Fit, put drops any cell that
    // falls outside the grid.
    if (!Fit) {
        if (grid.RowCount() < StartRow + 1)
            grid.setRowCount(StartRow + 1);
        if (grid.ColCount() < StartCol + 1)
            grid.setColCount(StartCol + 1);
    }
    // Writes the collected text if the cell lies inside the grid and clears it in either case. A
    // tab with nothing before it therefore empties its cell.
    const auto put = [&] {
        if (j < grid.ColCount() && i < grid.RowCount())
            grid.setCells(j, i, pending);
        pending.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QChar ch = text[k];
        if (ch == QLatin1Char('\t')) {
            put();
            ++j;
            // Without Fit, a tab that runs past the last column adds one column.
            if (!Fit && j >= grid.ColCount())
                grid.setColCount(grid.ColCount() + 1);
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // A row ends with CR LF; a lone CR or LF (text from other programs
            // of this desktop) ends it too.
            put();
            // CR LF counts as a single row end.
            if (ch == QLatin1Char('\r') && k + 1 < n && text[k + 1] == QLatin1Char('\n'))
                ++k;
            j = StartCol;
            ++i;
            // A new row is added only if more text follows, so a trailing CR LF does not leave an
            // empty row. For example, "1\t2\r\n3\t4\r\n" pasted at (1, 1) fills (1, 1), (2, 1),
            // (1, 2) and (2, 2).
            if (!Fit && i >= grid.RowCount() && k + 1 < n)
                grid.setRowCount(grid.RowCount() + 1);
        } else {
            pending += ch;
        }
    }
    // A last cell without a row end is written only if it is not empty.
    if (!pending.isEmpty())
        put();
}

void ClipboardToStringGrid(TKyStringGrid& grid, int StartCol, int StartRow, bool Fit)
{
    // Pastes the clipboard's plain text.
    TextToStringGrid(grid, QGuiApplication::clipboard()->text(), StartCol, StartRow, Fit);
}

} // namespace velnor::ui
