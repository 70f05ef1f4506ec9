// The settings page. For now it only shows its texts and the city list; the controls come later.
import { CITIES } from "../cities/cities";
import { applyTexts, currentLanguage } from "../shared/strings";
import "./style.css";

applyTexts();
const city = document.getElementById("city") as HTMLSelectElement;
for (const row of CITIES) city.add(new Option(currentLanguage === "ko" ? row.name : row.en, row.id));
