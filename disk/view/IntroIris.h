// CIntroIris: the opening of the first seconds, an iris through the radial gradient: a
// bright dot in the middle of the view that widens until the picture shows whole.
#pragma once

class CDirect3D;
class CTexture;

class CIntroIris {
public:
    // One frame further: progress += 0.025 and s = 0.5 - 1 / progress^2 (the centre
    // square [s, 1 - s] of the gradient is shown). Once s passes 0.45 the iris is over:
    // this is its last frame, the 179th.
    float Advance();
    bool IsActive() const { return m_bActive; }
    float GetProgress() const { return m_fProgress; }

    // Multiplies every pixel of the w x h view by the gradient's square [s, 1 - s],
    // stretched over a w x w square centred on the view, addressing clamped.
    static void Draw(CDirect3D& d3d, CTexture* pGradient, float s, int w, int h);

private:
    bool m_bActive = true;
    float m_fProgress = 0.0f;
};
