#pragma once
// The "Type Color" page of the "Appearance" sheet: one colour swatch beside
// each field-type label (four groups, 18 labels) and the message font's
// sample. A click on a swatch or on the sample opens the colour or font
// chooser of that control. Changes reach the settings only through OnOK.
//
// Use (AppearanceSheet does this):
//
//   page.SetFont(&settings.fontName, &settings.fontSize);
//   page.SetColorMap(&settings.colorTable);
//   page.OnInitDialog();          // the sample's font, the swatches
//   ... OnOK() or OnCancel()
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SettingsTypes.h" // ColorRef

class CColorStatic;
class CFontStatic;
class QGridLayout;
class QLabel;

class CTypeColorPage : public QWidget {
public:
    // Object names: the font sample; the groups are 2015 ("Integer types"),
    // 2017 ("Unsigned integer types"), 2018 ("Float types"), 2019 ("Misc types").
    static constexpr int kFontSampleId = 2014;

    explicit CTypeColorPage(QWidget* parent = nullptr);
    ~CTypeColorPage() override;

    // The settings' font face, font size (tenths of a point) and colour map
    // from field-type key to colour; not owned, set before OnInitDialog.
    void SetFont(std::string* face, int32_t* size);
    void SetColorMap(std::map<int32_t, ColorRef>* colors);

    // Gives the sample the face and size, and puts one swatch beside each
    // label: the map's entries in ascending key order go to the labels in
    // their order ("Char :" of "Integer types" first, "Pointer :" last);
    // surplus labels or entries get none.
    void OnInitDialog();
    // Writes the sample's face and size and every swatch's colour back to
    // the settings, then removes the swatches.
    void OnOK();
    // Removes the swatches without storing anything.
    void OnCancel();

    const std::map<int32_t, CColorStatic*>& Swatches() const { return swatches_; }
    CFontStatic* FontSample() const { return fontSample_; }

private:
    struct TypeLabel {
        QLabel* label;
        QGridLayout* grid;
        int row;
    };
    void RemoveSwatches();

    std::string* face_ = nullptr;
    int32_t* size_ = nullptr;
    std::map<int32_t, ColorRef>* colors_ = nullptr;
    CFontStatic* fontSample_ = nullptr;
    std::vector<TypeLabel> labels_;
    std::map<int32_t, CColorStatic*> swatches_;
};
