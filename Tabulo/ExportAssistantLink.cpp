#include "ExportAssistantLink.h"

namespace {

class StandIn : public ExportAssistantLink {
public:
    void setStatusText(const QString& text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void refresh() override {}
    bool autoFitExcelColumns() const override { return true; }

private:
    QString m_status;
};

StandIn s_standIn;
ExportAssistantLink* s_window = nullptr;

} // namespace

ExportAssistantLink& ExportAssistantLink::instance() {
    return s_window ? *s_window : s_standIn;
}

void ExportAssistantLink::setInstance(ExportAssistantLink* window) {
    s_window = window;
    // Assigning a fresh StandIn discards any status text left in it.
    if (!window) s_standIn = StandIn();
}
