#pragma once
// Messages that inputs and outputs raise on their own during a show (a port that will not open,
// a sign that does not answer). They must not take the keyboard from the caption grid or stop
// cues, and a message that is already on screen is not stacked a second time.

#include <QString>

class QMessageBox;
class QWidget;

// Shows Text in a non-modal box over Parent that does not take the keyboard focus (the operator
// closes it with the mouse). While a box with the same text is open, that box is returned and no
// new one appears. The box deletes itself when closed.
QMessageBox* ShowNonBlockingMessage(QWidget* parent, const QString& text);

// How many such boxes are open now (all texts).
int OpenNonBlockingMessageCount();
