#pragma once

#include <QObject>

class OverviewStrip;
class QMainWindow;
class QPushButton;
class QWidget;
class RulerPanel;
class ScrollBox;
class SpotGrid;

// The window's four regions for the keyboard: the buttons, the grid, the
// ruler and the overview. F6 and Shift+F6 move the focus to the next or
// previous region, as between a desktop application's panes; Tab never
// enters the last three and leaves them for "<< Previous", so the buttons
// stay the only Tab stops. The keyboard's place in a region is scrolled into
// view whenever a key moves it or the focus comes to it.
class FocusRegions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(FocusRegions)
public:
    struct Regions {
        QPushButton *previous;
        QPushButton *next;
        SpotGrid *grid;
        RulerPanel *ruler;
        OverviewStrip *overview;
    };
    FocusRegions(QMainWindow *window, const Regions &regions, ScrollBox *scrollBox);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Region { Buttons, Grid, Ruler, Overview, RegionCount };
    Region RegionOf(const QWidget *widget) const;
    // step 1: the next region after the focused one, -1: the one before.
    void Move(int step);

    QMainWindow *window_;
    Regions regions_;
    ScrollBox *scrollBox_;
    // The button F6 returns to: the one that had the focus last.
    QPushButton *lastButton_;
};
