#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTreeView>

#include "Handler.h"
#include "LanguagSX.h"

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

QString TitleOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStr(SelLangStr("Warning", "警告"));
    case mtError:
        return QStr(SelLangStr("Error", "错误"));
    case mtInformation:
        return QStr(SelLangStr("Information", "信息"));
    case mtConfirmation:
        return QStr(SelLangStr("Confirm", "确认"));
    default:
        return QApplication::applicationName();
    }
}

// "Text|*.a;*.b|..." -> Qt's "Text (*.a *.b)" entries.
QStringList QtFilters(const std::string& filter) {
    QStringList parts = QStr(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out;
}

// Whether every filter's text already names its patterns in brackets at its end, as
// "All Binary Files (*.Bin)" does: then the dialog shows the texts alone, else Qt would show the
// patterns twice.
bool FilterTextsNamePatterns(const std::string& filter) {
    const QStringList parts = QStr(filter).split('|');
    static const QRegularExpression bracketed("\\([^()]*\\)\\s*$");
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!bracketed.match(parts[i]).hasMatch()) return false;
    return parts.size() > 1;
}

// The 1-based index of the filter that the dialog names `selected`: the whole filter, or its text
// alone when the dialog hides the patterns; 0 for none.
int FilterIndexOf(const std::string& filter, const QStringList& filters, const QString& selected) {
    const QStringList parts = QStr(filter).split('|');
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i] == selected || parts[2 * i].simplified() == selected.simplified()) return i + 1;
    return 0;
}

// ".EXT" of the filter's one pattern "*.EXT"; empty for several patterns or a wildcard extension.
QString FilterExtension(const std::string& filter, int index) {
    const QStringList parts = QStr(filter).split('|');
    const qsizetype at = 2 * static_cast<qsizetype>(index - 1) + 1;
    if (index < 1 || at >= parts.size()) return {};
    const QString pattern = parts[at].trimmed();
    if (!pattern.startsWith("*.") || pattern.size() < 3 ||
        pattern.indexOf(QRegularExpression("[*?;\\[ ]"), 2) >= 0)
        return {};
    return pattern.mid(1);
}

// The extension a name typed without one gets: the default extension, else the chosen filter's.
QString ExtensionFor(const TFileDialog& dialog) {
    const QString ext = QStr(dialog.DefaultExt).remove("*");
    if (!ext.isEmpty()) return ext.startsWith('.') ? ext : "." + ext;
    return FilterExtension(dialog.Filter, dialog.FilterIndex);
}

// Qt sizes the detail view's columns from sample texts of its own; a Chinese header, a file type or
// a date in the system's format can be wider. Once a folder has been read, every column but the
// name takes the width of its header and of the rows in sight, and the dialog grows until its view
// holds them all.
void FitDetailColumns(QFileDialog& qd) {
    QTreeView* view = qd.findChild<QTreeView*>();
    if (!view) return;
    QHeaderView* header = view->header();
    int need = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        if (c > 0) view->resizeColumnToContents(c);
        need += header->sectionSize(c);
    }
    if (const int missing = need - view->viewport()->width(); missing > 0)
        qd.resize(qd.width() + missing, qd.height());
}

class TQtAnswerer : public IDialogAnswerer {
  public:
    TModalResult MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
        QMessageBox box(IconOf(type), TitleOf(type), QStr(text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        const struct {
            TMsgDlgButtons flag;
            QMessageBox::StandardButton button;
            TModalResult result;
        } map[] = {{mbYes, QMessageBox::Yes, mrYes},
                   {mbNo, QMessageBox::No, mrNo},
                   {mbOK, QMessageBox::Ok, mrOk},
                   {mbCancel, QMessageBox::Cancel, mrCancel},
                   {mbAbort, QMessageBox::Abort, mrAbort}};
        for (const auto& m : map)
            if (buttons & m.flag) box.addButton(m.button);
        const int chosen = box.exec();
        for (const auto& m : map)
            if (chosen == m.button) return m.result;
        return mrCancel;
    }

    bool FileDialog(TFileDialog& dialog) override {
        QFileDialog qd(QApplication::activeWindow(), QStr(dialog.Title));
        qd.setAcceptMode(dialog.Kind == TFileDialogKind::fdOpen ? QFileDialog::AcceptOpen
                                                                : QFileDialog::AcceptSave);
        qd.setFileMode(dialog.Kind == TFileDialogKind::fdOpen ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
        const QStringList filters = QtFilters(dialog.Filter);
        qd.setOption(QFileDialog::HideNameFilterDetails, FilterTextsNamePatterns(dialog.Filter));
        qd.setNameFilters(filters);
        if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
            qd.selectNameFilter(filters[dialog.FilterIndex - 1]);
        // The suffix follows the filter, so the dialog's overwrite question names the file written.
        const auto suffixOf = [&](const QString& nameFilter) {
            TFileDialog chosen = dialog;
            chosen.FilterIndex = FilterIndexOf(dialog.Filter, filters, nameFilter);
            qd.setDefaultSuffix(ExtensionFor(chosen).mid(1));
        };
        suffixOf(qd.selectedNameFilter());
        QObject::connect(&qd, &QFileDialog::filterSelected, &qd, suffixOf);
        if (auto* files = qd.findChild<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::directoryLoaded, &qd, [&qd] { FitDetailColumns(qd); });
        if (qd.exec() != QDialog::Accepted || qd.selectedFiles().isEmpty()) return false;
        dialog.FileName = StdStr(qd.selectedFiles().front());
        dialog.FilterIndex = FilterIndexOf(dialog.Filter, filters, qd.selectedNameFilter());
        return true;
    }
};

TQtAnswerer g_qtAnswerer;
IDialogAnswerer* g_answerer = nullptr;

IDialogAnswerer& Answerer() {
    return g_answerer ? *g_answerer : g_qtAnswerer;
}

} // namespace

void SetDialogAnswerer(IDialogAnswerer* answerer) {
    g_answerer = answerer;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return Answerer().MessageBox(text, type, buttons);
}

void ShowMessage(const std::string& text) {
    MessageDlg(text, mtCustom, mbOK);
}

bool TFileDialog::Execute() {
    if (!Answerer().FileDialog(*this)) return false;
    if (Kind == TFileDialogKind::fdSave && !QFileInfo(QStr(FileName)).fileName().contains('.'))
        FileName += StdStr(ExtensionFor(*this));
    return true;
}
