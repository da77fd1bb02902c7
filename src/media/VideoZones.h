#pragma once
// Dragging and resizing the video panel and the caption overlay with the mouse. Where the
// button went down decides what a move does: within 20 pixels of an edge it resizes from that
// edge (from two edges at a corner), elsewhere it moves the control. Positions are in the
// grabbed control's own coordinates, as the mouse events give them.

#include <QPoint>
#include <QRect>

namespace VideoZones {

constexpr int kEdge = 20;
constexpr int kMinSize = 50;

enum class TZone { LeftTop, LeftBottom, Left, TopRight, Top, RightBottom, Right, Bottom, Interior };

// The zone of grab point Grab in a control of Size.
TZone ZoneOf(QPoint grab, QSize size);

struct TDragStep {
    QRect Geometry; // the control's new geometry in its parent
    QPoint Grab;    // the grab point to use for the next move
};

// One mouse move at At while the control with Geometry is grabbed at Grab. The result is at
// least kMinSize x kMinSize (a control made smaller grows back to the right and down).
TDragStep DragMove(const QRect& geometry, QPoint grab, QPoint at);

// The geometry enlarged to at least kMinSize x kMinSize, keeping its top-left corner.
QRect CheckSize(const QRect& geometry);

} // namespace VideoZones
