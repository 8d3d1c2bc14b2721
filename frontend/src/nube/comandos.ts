// The cloud status command: whether david's cloud answers and whether its
// maker has switched the service off, with the message for the streamer.
import { invoke } from "../appshell";

export interface EstadoApi {
  online: boolean;
  kill_active: boolean;
  kill_message: unknown;
}

export function estadoApi(): Promise<EstadoApi> {
  return invoke<EstadoApi>("shell_kill_switch_status");
}
