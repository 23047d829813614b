/*
 * Finds texts of a window that its widgets cut off. ClippedTexts visits every visible widget of
 * the window, Any sends each to a per-type method that works out the room in pixels from the
 * widget's geometry and style, and Check measures the shown text in that widget's font against it.
 * Each text that is wider than its room becomes a TClippedText in Found. Blank texts are never
 * reported. Describe turns the list into a readable failure message.
 */
#pragma once
// Finds the texts of a shown window that do not show whole: every caption, prompt, cell and item
// is measured with its control's font against the room the control's style gives it. Meant for a
// real X server, where fonts and styles are those the operator sees. The gauges' percentage texts
// are not measured.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <vector>

#include "StringGrid.h"

// Need and Room are in pixels, and every entry has Need greater than Room.
struct TClippedText {
    std::string Control; // class and object name
    std::string Text;
    int Need, Room;
};

namespace textfit {

// The text as shown: "&" marks the next letter, "&&" shows one "&".
inline QString Shown(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The "&" is dropped and the next character kept, so "&Open" shows "Open" and "A&&B" shows
        // "A&B". A lone "&" at the very end is kept, because nothing follows it.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Measures each line split at '\n' in the widget's own font and returns the widest, so "ab\ncdef"
// needs the width of "cdef".
inline int Advance(const QWidget& w, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, QFontMetrics(w.font()).horizontalAdvance(line));
    return widest;
}

// An unnamed object leaves only the class name and a trailing space.
inline std::string Name(const QWidget& w) {
    return std::string(w.metaObject()->className()) + " " + w.objectName().toStdString();
}

class TWalk {
  public:
    // Callers pass the raw text, and the mnemonics are resolved here. Need equal to room still
    // fits; only a strictly larger need is recorded.
    void Check(const QWidget& w, const QString& text, int room) {
        const QString shown = Shown(text);
        const int need = Advance(w, shown);
        if (!shown.trimmed().isEmpty() && need > room)
            Found.push_back({Name(w), shown.toStdString(), need, room});
    }

    void Label(const QLabel& l) {
        // A label whose parent is a progress bar is not measured.
        if (qobject_cast<const QProgressBar*>(l.parentWidget())) return;
        int room = l.contentsRect().width() - 2 * l.margin();
        // A framed label with a negative indent loses the width of one 'x' from its room.
        if (l.frameWidth() > 0 && l.indent() < 0) room -= QFontMetrics(l.font()).horizontalAdvance('x');
        // Whatever lies outside the parent, or under a later sibling, is cut.
        if (const QWidget* parent = l.parentWidget()) {
            // Room stops at the parent's right edge: a label at x 150 in a parent 200 wide has at
            // most 50.
            room = std::min(room, parent->width() - l.x());
            const auto siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            // The text's box starts at the label's corner and is as wide as the text (at most the
            // room). Any visible sibling that overlaps it, on either side, cuts the room to the
            // distance to that sibling's left edge. For example, a label at x 10 and a sibling at
            // x 90 give at most 80, and a sibling to the left gives 0.
            const QRect text(l.pos(), QSize(std::min(Advance(l, Shown(l.text())), room), l.height()));
            for (const QWidget* other : siblings)
                if (other != &l && other->isVisible() && other->geometry().intersects(text))
                    room = std::min(room, std::max(other->x() - l.x(), 0));
        }
        Check(l, l.text(), room);
    }

    void Button(const QAbstractButton& b) {
        QStyleOptionButton option;
        option.initFrom(&b);
        option.text = b.text();
        QStyle* style = b.style();
        // Check and radio boxes and push buttons are measured against the style's contents
        // rectangle. Tool buttons get their width less the default frame on both sides, except
        // those on a tab bar. Other buttons are not measured.
        if (qobject_cast<const QCheckBox*>(&b))
            Check(b, b.text(), style->subElementRect(QStyle::SE_CheckBoxContents, &option, &b).width());
        else if (qobject_cast<const QRadioButton*>(&b))
            Check(b, b.text(), style->subElementRect(QStyle::SE_RadioButtonContents, &option, &b).width());
        else if (qobject_cast<const QPushButton*>(&b))
            Check(b, b.text(), style->subElementRect(QStyle::SE_PushButtonContents, &option, &b).width());
        else if (qobject_cast<const QToolButton*>(&b) && !qobject_cast<const QTabBar*>(b.parentWidget()))
            Check(b, b.text(), b.width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &b));
    }

    void Edit(const QLineEdit& e) {
        const int frame =
            e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e) : 0;
        const QMargins margins = e.textMargins();
        // For example, 100 px wide with a frame of 2 and no text margins leaves 100 − 4 − 4 = 92.
        Check(e, e.text(), e.width() - 2 * frame - 4 - margins.left() - margins.right());
    }

    // The box shows any of its items once chosen.
    void Combo(const QComboBox& c) {
        QStyleOptionComboBox option;
        option.initFrom(&c);
        option.editable = c.isEditable();
        // Room is the style's edit field; an editable box uses its line edit's width less 4
        // instead. Both the items and the current text are checked, so a clipped chosen item shows
        // up twice.
        int room =
            c.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &c).width();
        if (c.isEditable() && c.lineEdit()) room = c.lineEdit()->width() - 4;
        for (int i = 0; i < c.count(); ++i)
            Check(c, c.itemText(i), room);
        Check(c, c.currentText(), room);
    }

    // The room for a group title is the box's width less 16.
    void Group(const QGroupBox& g) { Check(g, g.title(), g.width() - 16); }

    void Tabs(const QTabBar& bar) {
        const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
        for (int i = 0; i < bar.count(); ++i) {
            if (!bar.isTabVisible(i)) continue;
            const QRect tab = bar.tabRect(i);
            // Room is the tab's width clipped at the bar's right edge, less the style's horizontal
            // tab space. A tab that starts past the edge gets negative room, so any non-blank text
            // on it is reported.
            Check(bar, bar.tabText(i), std::min(tab.width(), bar.width() - tab.x()) - space);
        }
    }

    // The header and the rows in sight.
    void Table(const QTableView& t) {
        const QAbstractItemModel* model = t.model();
        if (!model) return;
        // pad is the focus frame margin plus one, on each side.
        const int pad = 2 * (t.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &t) + 1);
        const int first = std::max(t.rowAt(0), 0);
        // rowAt is -1 when the rows end above the viewport's bottom; the last model row is then
        // taken. The first row falls back to 0 the same way.
        int last = t.rowAt(t.viewport()->height() - 1);
        if (last < 0) last = model->rowCount() - 1;
        for (int c = 0; c < model->columnCount(); ++c) {
            const int room = t.columnWidth(c) - pad;
            if (t.horizontalHeader()->isVisible())
                Check(*t.horizontalHeader(), model->headerData(c, Qt::Horizontal).toString(), room);
            for (int r = first; r <= last && r < model->rowCount(); ++r)
                Check(t, model->index(r, c).data().toString(), room);
        }
    }

    // The header and the rows in sight of the view's top level; whatever lies beyond the viewport's
    // right edge is cut.
    void Tree(const QTreeView& t) {
        const QAbstractItemModel* model = t.model();
        if (!model) return;
        const QHeaderView& header = *t.header();
        const QRect sight = t.viewport()->rect();
        for (int c = 0; c < model->columnCount(t.rootIndex()); ++c) {
            if (header.isSectionHidden(c) || !header.isVisible()) continue;
            QStyleOptionHeader option;
            option.initFrom(&header);
            const int x = header.sectionViewportPosition(c);
            option.rect =
                QRect(x, 0, std::clamp(sight.width() - x, 0, header.sectionSize(c)), header.height());
            option.text = model->headerData(c, Qt::Horizontal).toString();
            if (header.isSortIndicatorShown() && header.sortIndicatorSection() == c)
                option.sortIndicator = header.sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortUp
                                           : QStyleOptionHeader::SortDown;
            Check(header, option.text,
                  header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header).width());
        }
        const int pad = 2 * (t.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &t) + 1);
        // Rows are only the root's direct children. Cells in hidden columns, of zero height, or
        // outside the viewport vertically are skipped.
        for (int r = 0; r < model->rowCount(t.rootIndex()); ++r)
            for (int c = 0; c < model->columnCount(t.rootIndex()); ++c) {
                const QModelIndex cell = model->index(r, c, t.rootIndex());
                const QRect place = t.visualRect(cell);
                if (header.isSectionHidden(c) || place.height() <= 0 || place.bottom() < 0 ||
                    place.top() >= sight.height())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(&t);
                option.rect = place;
                option.rect.setWidth(std::clamp(sight.width() - place.x(), 0, place.width()));
                option.text = cell.data().toString();
                option.features = QStyleOptionViewItem::HasDisplay;
                // With an icon, the decoration flag and size make the style's text rectangle leave
                // room for the icon.
                option.icon = cell.data(Qt::DecorationRole).value<QIcon>();
                if (!option.icon.isNull()) {
                    option.features |= QStyleOptionViewItem::HasDecoration;
                    option.decorationSize = t.iconSize();
                }
                Check(t, option.text,
                      t.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &t).width() - pad);
            }
    }

    // The header and the rows in sight.
    void Grid(const TStringGrid& g) {
        const int pad = 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1);
        for (int c = 0; c < g.ColCount(); ++c) {
            const int room = g.ColWidth(c) - pad;
            // Row 0 holds the header texts and is checked only when the header is shown. The cells
            // are read as Cell(column, row).
            if (g.HeaderShown()) Check(g, QString::fromStdString(g.Cell(c, 0)), room);
            for (int r = g.TopRow(); r <= g.LastRowInSight(); ++r)
                Check(g, QString::fromStdString(g.Cell(c, r)), room);
        }
    }

    void List(const QListWidget& l) {
        const int pad = 2 * (l.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &l) + 1);
        // All items are checked, in sight or not, each against the viewport's width less pad.
        for (int i = 0; i < l.count(); ++i)
            Check(l, l.item(i)->text(), l.viewport()->width() - pad);
    }

    void MenuBar(const QMenuBar& m) {
        for (QAction* a : m.actions()) {
            if (!a->isVisible()) continue;
            const QRect place = m.actionGeometry(a);
            // An action without a valid geometry gets room 0, so its text is reported if it is not
            // blank.
            Check(m, a->text(), place.isValid() ? std::min(place.width(), m.width() - place.x()) : 0);
        }
    }

    void Any(const QWidget& w) {
        // Only the first type that matches is measured. A widget of none of these types adds
        // nothing.
        if (auto* l = qobject_cast<const QLabel*>(&w)) return Label(*l);
        if (auto* b = qobject_cast<const QAbstractButton*>(&w)) return Button(*b);
        if (auto* e = qobject_cast<const QLineEdit*>(&w)) return Edit(*e);
        if (auto* c = qobject_cast<const QComboBox*>(&w)) return Combo(*c);
        if (auto* g = qobject_cast<const QGroupBox*>(&w)) return Group(*g);
        if (auto* bar = qobject_cast<const QTabBar*>(&w)) return Tabs(*bar);
        if (auto* t = qobject_cast<const QTableView*>(&w)) return Table(*t);
        if (auto* t = qobject_cast<const QTreeView*>(&w)) return Tree(*t);
        if (auto* g = dynamic_cast<const TStringGrid*>(&w)) return Grid(*g);
        if (auto* l = qobject_cast<const QListWidget*>(&w)) return List(*l);
        if (auto* m = qobject_cast<const QMenuBar*>(&w)) return MenuBar(*m);
    }

    // Filled in the order widgets are visited, with no duplicates removed.
    std::vector<TClippedText> Found;
};

} // namespace textfit

// The texts of the window's shown controls that do not show whole.
inline std::vector<TClippedText> ClippedTexts(const QWidget& window) {
    textfit::TWalk walk;
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &window) walk.Any(*w);
    return walk.Found;
}

// Gives one line per entry, for example `  QLabel title: "Port" needs 40 of 32`. An empty list
// gives an empty string.
inline std::string Describe(const std::vector<TClippedText>& found) {
    std::string out;
    for (const TClippedText& c : found)
        out += "  " + c.Control + ": \"" + c.Text + "\" needs " + std::to_string(c.Need) + " of " +
               std::to_string(c.Room) + "\n";
    return out;
}
