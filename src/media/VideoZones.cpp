/*
 * Maps a grab point to an edge zone and turns each mouse move into a new geometry for the grabbed
 * control. DragMove applies the move's offset from the grab point to the edges the zone controls,
 * and then returns the grab point for the next move. Moving a left or top edge moves the control's
 * origin, so that coordinate of the grab point stays put in the control's own coordinates. Moving
 * a right or bottom edge leaves the origin, so that coordinate of the grab point follows the
 * mouse.
 */
#include "media/VideoZones.h"

#include <algorithm>

namespace VideoZones {

TZone ZoneOf(QPoint grab, QSize size) {
    // With kEdge 20, x from 0 to 19 is the left band, and in a 100-wide control x from 81 to 99 is
    // the right band. In a control narrower than 40 pixels a point can be in both bands, and the
    // order below then picks the left.
    const bool left = grab.x() <= kEdge - 1;
    const bool top = grab.y() <= kEdge - 1;
    const bool right = grab.x() > size.width() - kEdge;
    const bool bottom = grab.y() > size.height() - kEdge;
    // The first that matches, in this order.
    if (left && top) return TZone::LeftTop;
    if (left && bottom) return TZone::LeftBottom;
    if (left) return TZone::Left;
    if (top && right) return TZone::TopRight;
    if (top) return TZone::Top;
    if (right && bottom) return TZone::RightBottom;
    if (right) return TZone::Right;
    if (bottom) return TZone::Bottom;
    return TZone::Interior;
}

QRect CheckSize(const QRect& g) {
    return QRect(g.x(), g.y(), std::max(g.width(), kMinSize), std::max(g.height(), kMinSize));
}

TDragStep DragMove(const QRect& geometry, QPoint grab, QPoint at) {
    int left = geometry.x();
    int top = geometry.y();
    int width = geometry.width();
    int height = geometry.height();
    const int dx = at.x() - grab.x();
    const int dy = at.y() - grab.y();
    QPoint next = grab;
    switch (ZoneOf(grab, geometry.size())) {
    case TZone::LeftTop:
        left += dx;
        top += dy;
        width -= dx;
        height -= dy;
        break;
    case TZone::LeftBottom:
        left += dx;
        width -= dx;
        height += dy;
        next.setY(at.y());
        break;
    case TZone::Left:
        left += dx;
        width -= dx;
        break;
    case TZone::TopRight:
        top += dy;
        width += dx;
        height -= dy;
        next.setX(at.x());
        break;
    case TZone::Top:
        top += dy;
        height -= dy;
        break;
    case TZone::RightBottom:
        width += dx;
        height += dy;
        next = at;
        break;
    case TZone::Right:
        width += dx;
        next.setX(at.x());
        break;
    case TZone::Bottom:
        height += dy;
        next.setY(at.y());
        break;
    // A plain move keeps the size and skips CheckSize.
    case TZone::Interior:
        left += dx;
        top += dy;
        return {QRect(left, top, width, height), next};
    }
    return {CheckSize(QRect(left, top, width, height)), next};
}

} // namespace VideoZones
