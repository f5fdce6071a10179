#pragma once

// The rating bar of a rating object: a small modal dialog with five star buttons and OK. A
// press on the left half of a star sets the rating to that star less a half, on its right half
// to the whole star; OK, or a double click on a star, stores the rating in the object as text
// ("3.500000") and gives the object the star picture of twice that many half stars. The dialog
// reaches the object through IRatingBarTarget, which the note's panel layer implements.

#include <QList>
#include <QString>
#include <QStringList>

#include "Common/KavelDialog.h"

class CObjectDrawButton;
class QPushButton;

namespace Orvi {
class Bitmap;
}

// The selected rating object as the rating bar sees it.
class IRatingBarTarget {
public:
    virtual ~IRatingBarTarget() = default;
    // Hides the object's on-canvas panel while the bar is open.
    virtual void hideObjectPanel() = 0;
    // The selected object's "Type" value; -1 without a selected object.
    virtual int objectType() = 0;
    // The rating text stored in the object; false when it holds none.
    virtual bool getRatingBarOorData(QString& text) = 0;
    virtual void setRatingBarOorData(const QString& text) = 0;
    // Replaces the object's picture; the bitmap stays the caller's.
    virtual void changeImage(const Orvi::Bitmap* bitmap, int extData) = 0;
};

class CObjectRatingBar : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 1722;
    static constexpr int kRatingObjectType = 16;
    static constexpr int kFirstStarId = 10000;
    static constexpr int kStars = 5;
    static constexpr int kStarGap = 5;
    static constexpr int kStarMargin = 5;

    explicit CObjectRatingBar(QWidget* parent = nullptr);
    ~CObjectRatingBar() override;

    void SetTarget(IRatingBarTarget* target) { m_target = target; }

    // Reads the rating, builds the stars for a rating object and lays the dialog out; DoModal
    // does it first.
    void OnInitDialog();
    // A star's press (index 0 to 4) as its button reports it.
    void OnStar(int index);
    // Stores the rating and its picture in the object.
    void ApplyRating();

    double Rating() const { return m_rating; }
    bool HasRating() const { return m_hasRating; }
    int ChosenStar() const { return m_chosenStar; }
    const QList<CObjectDrawButton*>& Stars() const { return m_stars; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    void BuildStarButtons();
    void CreateStarButtons(const QStringList& pictures, int width, int height, int gap, int margin);

    QPushButton* m_ok;
    IRatingBarTarget* m_target = nullptr;
    QList<CObjectDrawButton*> m_stars;
    int m_objectType = -1;
    int m_chosenStar = 0;
    double m_rating = 0;
    bool m_hasRating = false;
    bool m_initialised = false;
};

// A stored rating text as a rating: a finite number from 0 to 5, taken down to a half step;
// false for anything else (an empty text, "abc", "nan", "1e309", "7", "5.5").
bool ParseStoredRating(const QString& text, double& rating);
// Which star picture (0 empty, 1 full, 2 half) star i shows for the rating.
int StarPictureFor(double rating, int star);
