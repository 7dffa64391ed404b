#pragma once

#include <QObject>
#include <QString>

// While the program waits for something (another program, or long work of its own), it goes on
// painting but takes no input: whatever the user clicks or types meanwhile is dropped as it arrives,
// instead of being kept by the window system and carried out once the wait is over. For the life of
// the object. A window's close box is refused too, and answered with `closeRefusal` (when given) in
// a notice, which takes input as its own; the program's main window's with `programCloseRefusal`
// (when given; else `closeRefusal`). The notice goes with the object.
class DropUserInput : public QObject {
public:
    explicit DropUserInput(const QString& closeRefusal = QString(),
                           const QString& programCloseRefusal = QString());
    ~DropUserInput() override;
    DropUserInput(const DropUserInput&) = delete;
    DropUserInput& operator=(const DropUserInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_closeRefusal;
    QString m_programCloseRefusal;
    QString m_told; // the notice given, if any
};
