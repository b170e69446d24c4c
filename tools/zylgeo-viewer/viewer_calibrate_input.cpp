/*
 * Reads the coordinates typed for a calibration point and lists the models the window offers.
 * ParseCoordinate trims the text, refuses empty input and picks a parser by field. Degree fields
 * go through ParseDegrees: hemisphere letter, degree sign, decimal comma, sign/letter conflicts
 * and the ±90 or ±180 range. Metre fields go through ParseMetres: blanks removed, degree input
 * refused with a hint, and the 0..10,000,000 or 0..1,000,000 range. Both parsers read numbers with
 * ReadNumber and return the reason on failure, leaving Value untouched. ModelChoice looks a model
 * up in the fixed kChoices table.
 */
#include "viewer_calibrate_input.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace zylviewer {

namespace {

// The order here is the chooser's order. The third value is MinPoints, which Refresh and
// ModelCanFit compare with the number of points.
constexpr std::array<TModelChoice, 5> kChoices{{
    {zyl::cmEquiRect, "Equirectangular (affine)", 3},
    {zyl::cmBiquadraticPn, "Biquadratic polynomial", 6},
    {zyl::cmConicConformal, "Conic conformal", 3},
    {zyl::cmMillerCylindrical, "Miller cylindrical", 3},
    {zyl::cmUTM, "UTM grid (metres)", 3},
}};

const QChar kDegreeSign(0x00B0);

bool IsDegreeField(TCoordField Field) {
  return Field == TCoordField::Latitude || Field == TCoordField::Longitude;
}

// Reads a plain decimal number (C locale: optional sign, digits, a point).
bool ReadNumber(const QString& Text, double& Value) {
  // Group separators are refused: "391,391" would read as one number.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(Text, &ok);
  // Non-finite results, such as an infinity, are refused as well as text that does not parse.
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

QString NotANumber(TCoordField Field, const QString& Text, const QString& Expected) {
  return QStringLiteral("%1: \"%2\" is not %3").arg(FieldName(Field), Text, Expected);
}

// The hemisphere letter at either end of Text (removed from it); 0 for none.
// Both ends carrying one is refused.
QString TakeHemisphereLetter(TCoordField Field, QString& Text, QChar& Letter) {
  // N, S, E and W count as letters in either case.
  const auto isLetter = [](QChar c) { return QStringLiteral("NSEW").contains(c.toUpper()); };
  Letter = QChar();
  const bool front = !Text.isEmpty() && isLetter(Text.front());
  // The back test needs two or more characters, so a lone "N" counts only as a front letter. It
  // leaves empty text, which ReadNumber refuses.
  const bool back = Text.size() > 1 && isLetter(Text.back());
  // Example: "N47E" carries letters at both ends and is refused.
  if (front && back) return NotANumber(Field, Text, QStringLiteral("a number of degrees"));
  if (front) {
    Letter = Text.front().toUpper();
    // Example: "S 33.9" gives the letter 'S' and the text "33.9".
    Text = Text.mid(1).trimmed();
  } else if (back) {
    Letter = Text.back().toUpper();
    Text.chop(1);
    Text = Text.trimmed();
  }
  return {};
}

QString ParseDegrees(const QString& Typed, TCoordField Field, double& Value) {
  QString text = Typed;
  QChar letter;
  if (QString error = TakeHemisphereLetter(Field, text, letter); !error.isEmpty()) return error;
  if (text.endsWith(kDegreeSign)) {
    text.chop(1);
    text = text.trimmed();
  }
  // "47,5" becomes "47.5"; the comma is never read as a group separator.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  double v = 0;
  if (!ReadNumber(text, v)) return NotANumber(Field, Typed, QStringLiteral("a number of degrees"));
  const bool latitude = Field == TCoordField::Latitude;
  if (!letter.isNull()) {
    // The sign is checked on the text after the letter was removed: "-47 S" is refused.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
      return QStringLiteral("%1: give either a sign or a hemisphere letter, not both")
          .arg(FieldName(Field));
    const bool northSouth = letter == QLatin1Char('N') || letter == QLatin1Char('S');
    // Example: "8.25 E" in the latitude field gives "Latitude: E belongs to the longitude".
    if (northSouth != latitude)
      return QStringLiteral("%1: %2 belongs to the %3")
          .arg(FieldName(Field), QString(letter), latitude ? "longitude" : "latitude");
    // "8.25°W" loses the W first, then the degree sign, and reads as -8.25.
    if (letter == QLatin1Char('S') || letter == QLatin1Char('W')) v = -v;
  }
  // The bounds are inclusive: 90 passes, 90.5 is refused.
  const double limit = latitude ? 90 : 180;
  if (std::abs(v) > limit) {
    // Example: latitude "5817855" is out of range, and since it is 1000 or more the UTM hint is
    // added.
    QString error =
        QStringLiteral("%1 %2 is outside -%3..%3 degrees").arg(FieldName(Field), Typed).arg(limit);
    // Grid metres typed under a degree model.
    if (std::abs(v) >= 1000) error += QStringLiteral(" (UTM metres: choose the UTM model)");
    return error;
  }
  Value = v;
  return {};
}

QString ParseMetres(const QString& Typed, TCoordField Field, double& Value) {
  QString text;
  // Blanks anywhere are dropped: "5 817 855" becomes "5817855".
  for (const QChar c : Typed)
    if (!c.isSpace()) text += c;
  QString withoutLetter = text;
  QChar letter;
  // The letter is only used to detect degree input: "47.5 N" in the northing field gets the
  // degrees hint.
  TakeHemisphereLetter(Field, withoutLetter, letter);
  const bool degreesTyped = text.contains(kDegreeSign) || !letter.isNull();
  double v = 0;
  if (degreesTyped || !ReadNumber(text, v))
    return NotANumber(Field, Typed, QStringLiteral("a number of metres")) +
           (degreesTyped ? QStringLiteral(" (degrees: choose a latitude/longitude model)")
                         : QString());
  // The bounds are inclusive, and negative metres are refused.
  const double limit = Field == TCoordField::Northing ? 10000000 : 1000000;
  if (v < 0 || v > limit)
    return QStringLiteral("%1 %2 is outside 0..%3 metres")
        .arg(FieldName(Field), Typed, QLocale::c().toString(limit, 'f', 0));
  Value = v;
  return {};
}

}  // namespace

std::span<const TModelChoice> ModelChoices() { return kChoices; }

const TModelChoice& ModelChoice(zyl::TCalibModel Model) {
  for (const TModelChoice& c : kChoices)
    if (c.Model == Model) return c;
  // A model not in the table falls back to the first choice, equirectangular.
  return kChoices.front();
}

QString FieldName(TCoordField Field) {
  switch (Field) {
    case TCoordField::Latitude:
      return QStringLiteral("Latitude");
    case TCoordField::Longitude:
      return QStringLiteral("Longitude");
    case TCoordField::Northing:
      return QStringLiteral("Northing");
    // Easting reaches the return after the switch.
    case TCoordField::Easting:
      break;
  }
  return QStringLiteral("Easting");
}

QString ParseCoordinate(const QString& Text, TCoordField Field, double& Value) {
  const QString typed = Text.trimmed();
  // A text of blanks only is empty after trimming.
  if (typed.isEmpty()) return QStringLiteral("%1 is empty").arg(FieldName(Field));
  return IsDegreeField(Field) ? ParseDegrees(typed, Field, Value)
                              : ParseMetres(typed, Field, Value);
}

}  // namespace zylviewer
