#pragma once
// The SAP list of the PS filter page: one row per service access point with
// a level chooser (0 off ... 4 header + local + peer), the SAP's name and, with
// a colour source, the colour swatch of the SAP; a context menu sets levels,
// colours and the partial-logging size of the selected rows. The level
// chooser is a combo box that opens on the row that is clicked; rows paint
// their level themselves, so any number of rows costs no extra widgets.
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SapFlagsMap.h"
#include "SettingsTypes.h" // SapColorMap, ColorRef

class QMenu;

class CComboListCtrl : public QTableWidget {
public:
    // Commands of the context menu.
    enum Command {
        kLevel0 = 40071,
        kLevel1 = 40072,
        kLevel2 = 40073,
        kLevel3 = 40074,
        kLevel4 = 40075,
        kSetColor = 40076,
        kSetPartialLogging = 40335,
    };
    // The partial-logging dialog: opened with the SAP's values, it answers
    // the byte to store (its value on OK) or nothing when cancelled.
    using PartialLoggingHook = std::function<std::optional<uint8_t>(const PartialLoggingChoice&)>;

    // colorSource: the settings' SAP colours (not owned), or null (then no
    // swatches and no "Set Color ...").
    explicit CComboListCtrl(SapColorMap* colorSource, QWidget* parent = nullptr);
    ~CComboListCtrl() override;

    // Inserts the row (not selected) and records the SAP's flags unless the
    // SAP has them already. Returns 1.
    int AddSapRow(int row, const std::string& name, int sapId, uint8_t flags);

    int GetSapLevel(int sapId) const { return flags_.GetLevel(sapId); }
    uint8_t GetSapPartialLogging(int sapId) const { return flags_.GetPartialLogging(sapId); }
    void SetSapLevel(int sapId, int level);
    void SetSapPartialLogging(int sapId, uint8_t value);

    // Shows the level in the row's open level chooser, if any; rows paint the
    // stored level.
    void SetRowLevel(int row, int level);
    int GetRowSapId(int row) const; // -1 for a row outside the list
    // The SAP's colour in the colour source; 0 for an unknown row or SAP.
    ColorRef GetRowColor(int row) const;
    // Stores the colour for a SAP that the colour source holds; 1 when stored.
    int SetRowColor(int row, ColorRef color);
    // Every row to the level (as the user would set it); returns the row count.
    int SetAllLevels(int level);
    // The user's level change for a SAP: marks the list modified and stores
    // the level. Returns 1.
    int OnSapLevelChange(int sapId, int level);

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    bool HasColorSource() const;
    // Repaints the rows' levels after the owner changed them.
    void RepositionCombos();
    // "Reset Color" / "Restore Color" on the SAP colours.
    void ResetColors();
    void RestoreColors();

    // Called after every colour change, so that the PS log views repaint.
    void SetInvalidatePSModuleViews(std::function<void()> callback) {
        invalidateViews_ = std::move(callback);
    }
    // The partial-logging dialog; without it the command is greyed.
    void SetPartialLoggingHook(PartialLoggingHook hook) { partialLogging_ = std::move(hook); }

    // Applies a command of the context menu to the selected rows.
    void RunCommand(int command);
    // The context menu with its entries enabled for the current selection
    // (null when no row is selected).
    QMenu* PrepareContextMenu();
    // Where the row's level chooser sits, in viewport coordinates.
    QRect LevelComboRect(int row) const;
    // The column width that shows every row whole: level chooser, the
    // longest name and the colour swatch.
    int WidthForNames() const;
    // Opens the row's level chooser (as a click on it does).
    void OpenLevelCombo(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<int> SelectedRows() const;
    void ColorsChanged();
    void ApplyLevelToSelection(int level);

    SapColorMap* colorSource_;
    SapColorMap savedColors_;
    SapFlagsMap flags_;
    bool modified_ = false;
    QMenu* menu_;
    PartialLoggingHook partialLogging_;
    std::function<void()> invalidateViews_;
};
