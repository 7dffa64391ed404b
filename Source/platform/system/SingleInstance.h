#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and program. The first copy listens on a local socket; a later copy
// that reaches it asks it to come forward and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running copy answered and was asked to come forward.
    bool activateRunningCopy(int timeoutMs = 1000) const;
    // Starts listening as the running copy; false when that is impossible.
    bool listen();

    static QString socketName(const QString& name);

signals:
    void activationRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
