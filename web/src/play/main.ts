// The play page. For now it only shows its texts; the games come later.
import { applyTexts } from "../shared/strings";
import "../settings/style.css";
import "./style.css";

applyTexts();
