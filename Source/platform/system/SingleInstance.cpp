/*
 * Keeps one running copy per program and user through a local socket named after both. A later
 * copy calls activateRunningCopy() and sends "activate"; when nothing answers, it calls listen()
 * to become the running copy. The listening copy emits activationRequested() for each connection
 * whose first read starts with that word.
 */
#include "SingleInstance.h"

#include "SystemUser.h"

#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(socketName(name)) {}

SingleInstance::~SingleInstance() = default;

// The user's logon name is appended, so different users each get their own socket.
QString SingleInstance::socketName(const QString& name) {
    return name + QLatin1Char('-') + SystemUser::logonName();
}

bool SingleInstance::activateRunningCopy(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // False when no running copy accepts within the timeout.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write("activate\n");
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    // A second call keeps the existing server.
    if (m_server) return true;
    m_server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a copy that crashed: nobody answered on it, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) return false;
    }
    // Drains every pending connection. Each socket is deleted after its first read or when it
    // disconnects.
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("activate")) emit activationRequested();
                s->deleteLater();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}
