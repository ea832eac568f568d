#pragma once
// What the bus-monitor windows need of the main program, set once by it:
// the area their frames live in, the font of result views, the post-process
// plug-ins and their run, the log's record count (Go To in a result view)
// and the folder of "FindByFilter_BM.ini".
#include <QFont>

#include <functional>
#include <string>
#include <vector>

class QMdiArea;
class QWidget;

struct BmWindowContext {
    QMdiArea* area = nullptr;
    QFont font;
    bool hasFont = false;
    std::function<std::vector<std::string>()> listPlugins;
    // Runs plug-in command id (61462 + i of the last menu's list).
    std::function<void(unsigned id)> runPostProcess;
    std::function<int()> logRecordCount;
    std::string configFolder;
    // Message boxes (a Qt box unless set) and the Yes/No question.
    std::function<void(const std::string&)> showMessage;
    std::function<bool(const std::string&)> askYesNo;
};

BmWindowContext& BmWindows();
// The group file: configFolder + "/FindByFilter_BM.ini".
std::string BmGroupFilePath();
void BmShowMessage(QWidget* parent, const std::string& text);
