/*
 * Opens the catch-interview window modally as a local object, either blank or with IsFindAndEdit
 * and RecordKey set by name before exec, so the window is destroyed as soon as the call returns.
 */
#include "ShowCatchInterviews.h"

#include "frmCatchSurveys2002.h"

void ShowCatchInterviews(QWidget* parent) {
    frmCatchSurveys2002 window(parent);
    window.exec();
}

void ShowCatchInterview(QWidget* parent, const QString& recordKey) {
    frmCatchSurveys2002 window(parent);
    window.setProperty("IsFindAndEdit", true);
    window.setProperty("RecordKey", recordKey);
    window.exec();
}
