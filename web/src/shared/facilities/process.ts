// The process facility: a restart from the installation's path.
import { invokeOr } from "../shell-bridge";

export const restart = (): Promise<void> => invokeOr("plugin:process|restart");
