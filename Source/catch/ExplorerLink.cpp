/*
 * Keeps one registered opener in a function-local static; OpenExplorer calls it when one is set
 * and otherwise does nothing.
 */
#include "ExplorerLink.h"

namespace ExplorerLink {

namespace {
Opener& opener() {
    static Opener o;
    return o;
}
} // namespace

void setOpener(Opener o) {
    opener() = std::move(o);
}
bool hasOpener() {
    return bool(opener());
}

void OpenExplorer(QWidget* parent, const QString& topic) {
    if (opener()) opener()(parent, topic);
}

} // namespace ExplorerLink
