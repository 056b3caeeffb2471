// The process-wide face-tool switches and crop flag, so that the menu, the face selection panel
// and the page grid's face layers agree. The setters signal on every call, changed or not.
#pragma once

#include <QObject>

class AppStateManager : public QObject {
    Q_OBJECT
public:
    struct ApplicationState {
        bool cropOn = false;
        bool faceSelectionOn = false;
        bool controlPointsOn = false;
        bool faceDetectionOn = false;
    };

    static AppStateManager* instance();

    bool faceSelectionOn() const { return m_state.faceSelectionOn; }
    bool controlPointsOn() const { return m_state.controlPointsOn; }
    bool faceDetectionOn() const { return m_state.faceDetectionOn; }
    bool cropOn() const { return m_state.cropOn; }

    void setFaceState(bool faceSelectionOn, bool controlPointsOn, bool faceDetectionOn);
    void setFaceDetectionOn(bool on);
    void setCropOn(bool on);

signals:
    void faceStateChanged();
    void cropStateChanged();

private:
    AppStateManager() = default;

    ApplicationState m_state;
};
