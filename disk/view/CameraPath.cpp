// The camera's path: eye and target from the frame counter and the spin angle.
#include "disk/view/CameraPath.h"

#include <cmath>

CameraPose CameraOnPath(unsigned nFrame, float fSpinAngle)
{
    const float s = 753.98224f + 240.0f * std::cos(static_cast<float>(nFrame) / 120.0f);
    const float a = fSpinAngle;
    CameraPose pose;
    pose.eye = D3DXVECTOR3(std::sin(s / 480.0f) * std::cos(a / 320.0f) * 250.0f,
                           std::sin(a / 320.0f) * std::sin(s / 480.0f) * 220.0f, 40.0f);
    pose.target = D3DXVECTOR3(std::cos(s / 520.0f) * 60.0f, std::sin(s / 360.0f) * 60.0f,
                              std::cos(s * 0.002f) * 150.0f + 130.0f);
    return pose;
}
