/*
 * Declares a dialog that is filled once, in its constructor, and then reacts to keys, painting and
 * a click on its link.
 */
#pragma once

#include <QDialog>

class BevelPanel;
class ClickableLabel;
class QLabel;
class QPushButton;

// The About box: title, version, the maker's details and web link.
class TAboutForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(TAboutForm)
public:
    explicit TAboutForm(QWidget *parent);

    // Qt's parent chain owns these widgets and deletes them with the dialog, so nobody else may.
    BevelPanel *Panel1;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label5;
    QLabel *VersionLabel;
    QLabel *Image2;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label7;
    QLabel *Label6;
    ClickableLabel *Label8;
    QPushButton *Button1;

    void Label8Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
