// The pet window's page. For now it only prepares the canvas; the pet's behaviour comes later.
import { FRAME_H, FRAME_W } from "../shared/body";
import { STRINGS } from "../shared/strings";
import "./style.css";

const canvas = document.getElementById("pet") as HTMLCanvasElement;
canvas.width = FRAME_W;
canvas.height = FRAME_H;
canvas.setAttribute("aria-label", STRINGS.appName);

document.addEventListener("contextmenu", (event) => event.preventDefault());
