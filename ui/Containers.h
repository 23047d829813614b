#pragma once
// Controls that hold other controls: panels, group boxes, page controls with their tab sheets,
// and the status bar with its panels.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <vector>

#include "Control.h"

// A raised panel with a centred caption; child controls sit on it at absolute positions.
class TPanel : public TControlOf<QLabel> {
  public:
    TPanel(QWidget* parent, const std::string& caption = {});
    std::string Caption() const { return StdStr(text()); }
    void SetCaption(const std::string& caption) { setText(QStr(caption)); }
};

class TGroupBox : public TControlOf<QGroupBox> {
  public:
    TGroupBox(QWidget* parent, const std::string& caption = {});
    std::string Caption() const { return StdStr(title()); }
    void SetCaption(const std::string& caption) { setTitle(QStr(caption)); }
};

class TPageControl;

// One page of a page control; its tab can be hidden while the page stays in the control.
class TTabSheet : public QWidget {
  public:
    explicit TTabSheet(TPageControl* owner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool TabVisible() const;
    void SetTabVisible(bool visible);

  private:
    TPageControl* owner_;
};

class TPageControl : public TControlOf<QTabWidget> {
  public:
    explicit TPageControl(QWidget* parent);
    TTabSheet* AddSheet(const std::string& caption);
    TTabSheet* ActivePage() const { return static_cast<TTabSheet*>(currentWidget()); }
    void SetActivePage(TTabSheet* page) { setCurrentWidget(page); }
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }
};

// One panel of a status bar: a text longer than the panel is cut in its middle, keeping the part
// after its last folder separator (a file's name) whole where it fits, and shown whole as the
// panel's tool tip.
class TStatusPanel : public QLabel {
  public:
    explicit TStatusPanel(QWidget* parent);
    // The whole text, as set.
    const QString& WholeText() const { return whole_; }
    void SetWholeText(const QString& text);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Fit();
    QString whole_;
};

// A bar along the bottom of its parent with panels of fixed widths; the last panel takes the rest.
class TStatusBar : public TControlOf<QFrame> {
  public:
    TStatusBar(QWidget* parent, const std::vector<int>& panelWidths);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    std::string PanelText(int index) const { return StdStr(panels_.at(index)->WholeText()); }
    void SetPanelText(int index, const std::string& text) { panels_.at(index)->SetWholeText(QStr(text)); }

  private:
    std::vector<TStatusPanel*> panels_;
};
