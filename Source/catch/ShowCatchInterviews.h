#pragma once

#include <QString>

class QWidget;

// Edit > Data Entry > Catch Interviews: a new catch-interview window, shown modally; returns when
// it closes. With a record key the window opens on that stored interview for editing.
void ShowCatchInterviews(QWidget* parent);
void ShowCatchInterview(QWidget* parent, const QString& recordKey);
