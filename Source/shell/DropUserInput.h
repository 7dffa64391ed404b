#pragma once

#include <QObject>

// While the program waits for something (another program, or long work of its own), it goes on
// painting but takes no input: whatever the user clicks or types meanwhile is dropped as it arrives,
// instead of being kept by the window system and carried out once the wait is over. For the life of
// the object.
class DropUserInput : public QObject {
public:
    DropUserInput();
    ~DropUserInput() override;
    DropUserInput(const DropUserInput&) = delete;
    DropUserInput& operator=(const DropUserInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
