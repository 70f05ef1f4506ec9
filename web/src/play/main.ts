// The play page: three small games, run entirely in the page.
import "../settings/style.css";
import "./style.css";
import { fireAndForget } from "../shared/fire-and-forget";
import { listenPlayDebug } from "./debug";
import { startPlay } from "./page";

fireAndForget(startPlay().then(listenPlayDebug));
