// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "aimentry.h"
#include "mapzoom.h"
#include "pointerreadout.h"
#include "qtext.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace zoravek {

namespace {
    // One notch of a mouse wheel, in eighths of a degree; a touchpad sends less at a time.
    constexpr int kWheelStep = 120;

    // Keys and the wheel on the window reach the zoom before "Цель:" sees them.
    class ZoomInput : public QObject
    {
    public:
        ZoomInput(QObject* parent, std::function<bool(QObject*, QEvent*)> take)
            : QObject(parent)
            , take_(std::move(take))
        {
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override { return take_(watched, event); }

    private:
        std::function<bool(QObject*, QEvent*)> take_;
    };
} // namespace

void TForm1::WireZoom()
{
    Zoom = new MapZoomer(this);
    Zoom->OnChanged = [this] { ShowZoom(); };
    // A map that cannot be drawn again stays as it is shown, scaled; the reason goes where the
    // map's other troubles go.
    Zoom->OnError = [this](const std::string& message) { Label2->setText(Q(message)); };
    connect(Image1, &TImage::ViewChanged, this, [this] { SyncZoom(); });
    auto* input = new ZoomInput(this, [this](QObject* watched, QEvent* event) {
        if (event->type() == QEvent::Wheel && watched == Image1)
            return ZoomWheel(static_cast<const QWheelEvent&>(*event));
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Typing and choosing keep their keys: "Цель:", the port drop-down, a spin box.
        if (!widget || widget->window() != this || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget)
            || (TargetEntry && TargetEntry->isVisible()))
            return false;
        return ZoomKey(static_cast<const QKeyEvent&>(*event));
    });
    // Installed after "Цель:" opens on a minus sign, so asked first.
    qApp->installEventFilter(input);
    SyncZoom();
}

void TForm1::SyncZoom()
{
    if (!Zoom)
        return;
    if (!Image1->Fitted() || Image1->Empty()) {
        if (zoomGeneration_ != 0) {
            zoomGeneration_ = 0;
            Zoom->Clear();
        }
        return;
    }
    Zoom->SetView(Image1->size());
    if (Image1->Generation() != zoomGeneration_) {
        // Another map in the view (or Fit just turned on): back to the whole of it.
        zoomGeneration_ = Image1->Generation();
        Zoom->SetMap(Image1->MapBitmap(), Readout->Georef());
    }
}

void TForm1::ShowZoom()
{
    // A map drawn for the map shown before comes too late; the zoom starts again on this one.
    if (Image1->Generation() != zoomGeneration_) {
        SyncZoom();
        return;
    }
    if (!Image1->Fitted() || !Zoom->Zoomable())
        return;
    // The map file as made, shown as Fit shows it: every pixel and click as without the zoom.
    QImage sharp = Zoom->SharpPicture();
    if (Zoom->AtHome() && Zoom->Sharp() && sharp.isNull())
        Image1->SetScale(std::nullopt);
    else
        Image1->SetScale(Zoom->ViewScale());
    Image1->SetSharp(std::move(sharp), Zoom->SharpMapPixels());
}

bool TForm1::ZoomKey(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    enum { None, In, Out, Home } step = None;
    switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on most layouts
        step = In;
        break;
    case Qt::Key_Minus:
    case 0x2212: // − typed as such
        step = Out;
        break;
    case Qt::Key_Home:
        step = Home;
        break;
    default:
        return false;
    }
    SyncZoom();
    if (!Image1->Fitted() || !Zoom->Zoomable())
        return false;
    if (step == In)
        Zoom->In();
    else if (step == Out)
        Zoom->Out();
    else
        Zoom->Home();
    return true;
}

bool TForm1::ZoomWheel(const QWheelEvent& wheel)
{
    SyncZoom();
    if (!Image1->Fitted() || !Zoom->Zoomable())
        return false;
    wheelEighths_ += wheel.angleDelta().y();
    while (wheelEighths_ >= kWheelStep) {
        wheelEighths_ -= kWheelStep;
        Zoom->In();
    }
    while (wheelEighths_ <= -kWheelStep) {
        wheelEighths_ += kWheelStep;
        Zoom->Out();
    }
    return true;
}

} // namespace zoravek
