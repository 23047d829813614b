#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "Handler.h"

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
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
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
                   {mbCancel, QMessageBox::Cancel, mrCancel}};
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
        qd.setNameFilters(filters);
        if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
            qd.selectNameFilter(filters[dialog.FilterIndex - 1]);
        qd.setDefaultSuffix(QStr(dialog.DefaultExt).remove("*.").remove('.'));
        if (qd.exec() != QDialog::Accepted || qd.selectedFiles().isEmpty()) return false;
        dialog.FileName = StdStr(qd.selectedFiles().front());
        dialog.FilterIndex = static_cast<int>(filters.indexOf(qd.selectedNameFilter())) + 1;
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
    return Answerer().FileDialog(*this);
}
