#include "home/ui/HomeEmbeddedFace.h"

#include <QStackedWidget>

namespace tavren {

HomeEmbeddedFace::HomeEmbeddedFace(QStackedWidget* faces, QWidget* listFace)
    : faces_(faces)
    , listFace_(listFace)
{
}

void HomeEmbeddedFace::update(
    const std::optional<QUuid>& wanted, bool held, const std::function<QWidget*()>& make)
{
    if (held && face_ && id_ == wanted)
        return;
    if (face_) {
        // It may be the view whose close brought us here, or one whose session is already going.
        face_->hide();
        face_->deleteLater();
        face_ = nullptr;
        id_.reset();
    }
    face_ = held ? make() : nullptr;
    if (!face_) {
        faces_->setCurrentWidget(listFace_);
        return;
    }
    id_ = wanted;
    faces_->addWidget(face_);
    faces_->setCurrentWidget(face_);
}

bool HomeEmbeddedFace::showsEmbedded() const
{
    return faces_->currentWidget() != listFace_;
}

} // namespace tavren
