// Dragging and resizing the video panel and the overlay: the zone of the grab point decides
// what each mouse move does, and nothing gets smaller than 50 x 50.
#include "media/VideoZones.h"

#include <QtTest>

using VideoZones::TZone;

Q_DECLARE_METATYPE(TZone)

class TstVideoZones : public QObject {
    Q_OBJECT
private slots:
    void zones_data() {
        QTest::addColumn<QPoint>("grab");
        QTest::addColumn<TZone>("zone");
        // A control 200 x 100: the edges are x <= 19, y <= 19, x > 180, y > 80.
        QTest::newRow("left top") << QPoint(0, 0) << TZone::LeftTop;
        QTest::newRow("left top inner corner") << QPoint(19, 19) << TZone::LeftTop;
        QTest::newRow("left bottom") << QPoint(5, 95) << TZone::LeftBottom;
        QTest::newRow("left") << QPoint(19, 50) << TZone::Left;
        QTest::newRow("just inside left") << QPoint(20, 50) << TZone::Interior;
        QTest::newRow("top right") << QPoint(195, 5) << TZone::TopRight;
        QTest::newRow("top") << QPoint(100, 19) << TZone::Top;
        QTest::newRow("just below top") << QPoint(100, 20) << TZone::Interior;
        QTest::newRow("right bottom") << QPoint(181, 81) << TZone::RightBottom;
        QTest::newRow("right") << QPoint(181, 50) << TZone::Right;
        QTest::newRow("just inside right") << QPoint(180, 50) << TZone::Interior;
        QTest::newRow("bottom") << QPoint(100, 81) << TZone::Bottom;
        QTest::newRow("just above bottom") << QPoint(100, 80) << TZone::Interior;
        QTest::newRow("interior") << QPoint(100, 50) << TZone::Interior;
    }
    void zones() {
        QFETCH(QPoint, grab);
        QFETCH(TZone, zone);
        QCOMPARE(VideoZones::ZoneOf(grab, QSize(200, 100)), zone);
    }

    // A narrow control is in the left and right zones at once: the first row of the table wins.
    void narrowControlPrefersLeft() {
        QCOMPARE(VideoZones::ZoneOf(QPoint(10, 20), QSize(25, 60)), TZone::Left);
        QCOMPARE(VideoZones::ZoneOf(QPoint(10, 5), QSize(25, 30)), TZone::LeftTop);
    }

    // One move of the control at (100, 50) sized 200 x 100 from Grab to At.
    void moves_data() {
        QTest::addColumn<QPoint>("grab");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QPoint>("nextGrab");
        QTest::newRow("left top") << QPoint(5, 5) << QPoint(15, 8) << QRect(110, 53, 190, 97) << QPoint(5, 5);
        QTest::newRow("left bottom") << QPoint(5, 95) << QPoint(1, 99) << QRect(96, 50, 204, 104)
                                     << QPoint(5, 99);
        QTest::newRow("left") << QPoint(5, 50) << QPoint(-5, 70) << QRect(90, 50, 210, 100) << QPoint(5, 50);
        // The case of a grab 5 pixels from the right edge and 5 from the top edge.
        QTest::newRow("top right") << QPoint(195, 5) << QPoint(205, 2) << QRect(100, 47, 210, 103)
                                   << QPoint(205, 5);
        QTest::newRow("top") << QPoint(100, 5) << QPoint(130, 15) << QRect(100, 60, 200, 90)
                             << QPoint(100, 5);
        QTest::newRow("right bottom")
            << QPoint(190, 90) << QPoint(170, 95) << QRect(100, 50, 180, 105) << QPoint(170, 95);
        QTest::newRow("right") << QPoint(190, 50) << QPoint(230, 10) << QRect(100, 50, 240, 100)
                               << QPoint(230, 50);
        QTest::newRow("bottom") << QPoint(100, 90) << QPoint(0, 60) << QRect(100, 50, 200, 70)
                                << QPoint(100, 60);
        QTest::newRow("interior moves")
            << QPoint(100, 50) << QPoint(130, 20) << QRect(130, 20, 200, 100) << QPoint(100, 50);
        // Made smaller than 50 x 50: enlarged again to the right and down.
        QTest::newRow("bottom to 30 high")
            << QPoint(100, 90) << QPoint(100, 20) << QRect(100, 50, 200, 50) << QPoint(100, 20);
        QTest::newRow("right to 10 wide")
            << QPoint(190, 50) << QPoint(0, 50) << QRect(100, 50, 50, 100) << QPoint(0, 50);
        QTest::newRow("left past the right edge")
            << QPoint(5, 50) << QPoint(300, 50) << QRect(395, 50, 50, 100) << QPoint(5, 50);
        QTest::newRow("top past the bottom")
            << QPoint(100, 5) << QPoint(100, 200) << QRect(100, 245, 200, 50) << QPoint(100, 5);
    }
    void moves() {
        QFETCH(QPoint, grab);
        QFETCH(QPoint, at);
        QFETCH(QRect, geometry);
        QFETCH(QPoint, nextGrab);
        const VideoZones::TDragStep step = VideoZones::DragMove(QRect(100, 50, 200, 100), grab, at);
        QCOMPARE(step.Geometry, geometry);
        QCOMPARE(step.Grab, nextGrab);
    }

    // Dragging the overlay's bottom edge down to 30 pixels high, move by move as the mouse
    // events come (each in the control's own coordinates), leaves it 50 pixels high.
    void dragSequenceToThirty() {
        QRect g(0, 300, 640, 105);
        QPoint grab(320, 100);
        for (int y = 95; y >= 30; y -= 5) {
            const VideoZones::TDragStep step = VideoZones::DragMove(g, grab, QPoint(320, y));
            g = step.Geometry;
            grab = step.Grab;
        }
        QCOMPARE(g, QRect(0, 300, 640, 50));
    }
};

QTEST_GUILESS_MAIN(TstVideoZones)
#include "tst_videozones.moc"
