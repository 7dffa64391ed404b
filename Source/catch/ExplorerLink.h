#pragma once

#include <QString>
#include <functional>

class QWidget;

// How a data-entry window opens a new explorer on its own topic (View > Explore/Find...): modally,
// returning when the explorer closes. The explorer registers its opener here when the program
// starts; until one is registered the command opens nothing.
namespace ExplorerLink {

using Opener = std::function<void(QWidget* parent, const QString& topic)>;
void setOpener(Opener opener);
bool hasOpener();
void OpenExplorer(QWidget* parent, const QString& topic);

} // namespace ExplorerLink
