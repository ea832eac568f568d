#pragma once
// A font sample: shows "Message" in the chosen face and size on a light
// yellow ground; a click lets the user choose another font. The control
// takes the size of its own text in that font.
#include <QLabel>

#include <string>

class CFontStatic : public QLabel {
public:
    explicit CFontStatic(QWidget* parent = nullptr);

    void SetFaceAndSize(const std::string& face, int pointSizeTenths);
    const std::string& FaceName() const { return face_; }
    int PointSizeTenths() const { return tenths_; }
    QFont SampleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitToText();

    std::string face_ = "Arial";
    int tenths_ = 90;
};
