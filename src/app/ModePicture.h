#pragma once
// The mode picture at the top right of the main window: two pictures at the same place, the
// edit-mode picture on top (shown in edit mode; a click enters show mode) and the show-mode
// picture beneath it (uncovered in show mode; a click enters edit mode).

#include <QImage>
#include <QLabel>
#include <QWidget>

class TModePicture : public QWidget {
    Q_OBJECT
public:
    explicit TModePicture(QWidget* parent = nullptr);
    // Shows or hides the edit-mode picture, covering or uncovering the show-mode one.
    void SetEditImageVisible(bool visible);
    bool EditImageVisible() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* FShowImage;
    QLabel* FEditImage;
};

// The sign image of the mimic, stretched to the control.
class TSignImageView : public QWidget {
    Q_OBJECT
public:
    explicit TSignImageView(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
};
