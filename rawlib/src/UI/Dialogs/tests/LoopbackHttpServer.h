#pragma once
// A small HTTP server on 127.0.0.1 for the network dialogs' tests: it records every request's
// path and query and answers each from a handler, closing the connection after the answer.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray location;  // a Location header when not empty
};

class LoopbackHttpServer : public QObject
{
public:
    using Handler = std::function<HttpAnswer(const QUrl& request)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString base() const { return QStringLiteral("http://") + authority(); }
    const QList<QUrl>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QUrl url(QString::fromLatin1(line.value(1)));
            buffer->clear();
            m_requests.append(url);
            const HttpAnswer answer = m_handler(url);
            QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
            if (!answer.location.isEmpty())
                text += "Location: " + answer.location + "\r\n";
            text += "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
            socket->write(text);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<QUrl> m_requests;
};

// Runs the event loop until `done` holds, with no time limit (the test's own ends a wait for what
// never comes).
inline bool waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

// A port on which nobody listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
