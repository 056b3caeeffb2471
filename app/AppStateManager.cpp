/*
 * Keeps the switches in one shared object and stores each new value before it signals, so a
 * directly connected slot that calls the getters already sees it.
 */
#include "AppStateManager.h"

AppStateManager* AppStateManager::instance()
{
    // Created on first use without a parent; goes at process exit.
    static AppStateManager single;
    return &single;
}

// Sets all three switches before the single signal, so no listener sees a half-changed set.
void AppStateManager::setFaceState(bool faceSelectionOn, bool controlPointsOn, bool faceDetectionOn)
{
    m_state.faceSelectionOn = faceSelectionOn;
    m_state.controlPointsOn = controlPointsOn;
    m_state.faceDetectionOn = faceDetectionOn;
    emit faceStateChanged();
}

void AppStateManager::setFaceDetectionOn(bool on)
{
    m_state.faceDetectionOn = on;
    emit faceStateChanged();
}

void AppStateManager::setCropOn(bool on)
{
    m_state.cropOn = on;
    emit cropStateChanged();
}
