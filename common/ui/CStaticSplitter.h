#pragma once
// A splitter whose bars cannot be moved: the panes keep the sizes the program
// gives them.
#include <QSplitter>

class CStaticSplitter : public QSplitter {
public:
    explicit CStaticSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
