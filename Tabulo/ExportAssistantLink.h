#pragma once

#include <QString>

// What the export run and the exporter need of the Export Assistant window: the status panel the
// run writes its progress into, and the "AutoFit Excel Columns" option the exporter reads. The
// window registers itself when it exists; until then (and when it was never opened) a stand-in
// keeps the status text and has the option on, as the window has it when it loads.
class ExportAssistantLink {
public:
    virtual ~ExportAssistantLink() = default;

    virtual void setStatusText(const QString& text) = 0;
    virtual QString statusText() const = 0;
    // Repaints the window: a run does not let the event loop run while it works.
    virtual void refresh() = 0;
    virtual bool autoFitExcelColumns() const = 0;

    // The registered window, or the stand-in.
    static ExportAssistantLink& instance();
    // Registers the window; null goes back to the stand-in (with its designed state).
    static void setInstance(ExportAssistantLink* window);
};
