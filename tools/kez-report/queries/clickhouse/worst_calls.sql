-- The 20 worst calls: most checks failed, then most jitter, then the slowest connect, then by call id.
-- Percentiles are nearest rank: of n values in ascending order, the one at
-- rank ceil(n * p / 100); NULL (not measured) is left out.
-- Measures:
--   connect: audio connected after (ms), column audio_connected_after_ms
--   audio_loss: audio send loss over 10% (% of samples), column audio_send_loss_over_10_pct_pct
--   jitter: audio send jitter over 100 ms (% of samples), column audio_send_jitter_over_100_ms_pct
--   frame_rate: video receive frame rate at most 5 fps (% of samples), column video_receive_frame_rate_at_most_5_fps_pct
--   bit_rate: mean actual video receive bit rate (kbps), column mean_actual_video_receive_bit_rate_kbps
SELECT call_id, verdict, (CASE WHEN COALESCE(mean_video_receive_loss_pct, 0) > 5 THEN 1 ELSE 0 END + CASE WHEN COALESCE(mean_video_send_loss_pct, 0) > 5 THEN 1 ELSE 0 END + CASE WHEN COALESCE(audio_send_loss_over_10_pct_pct, 0) > 10 THEN 1 ELSE 0 END + CASE WHEN COALESCE(audio_send_jitter_over_100_ms_pct, 0) > 10 THEN 1 ELSE 0 END + CASE WHEN COALESCE(video_receive_jitter_over_100_ms_pct, 0) > 10 THEN 1 ELSE 0 END + CASE WHEN COALESCE(video_send_jitter_over_100_ms_pct, 0) > 10 THEN 1 ELSE 0 END + CASE WHEN COALESCE(audio_connected_after_ms, 0) > 3000 THEN 1 ELSE 0 END + CASE WHEN COALESCE(audio_error_bits, 0) <> 0 THEN 1 ELSE 0 END + CASE WHEN COALESCE(video_error_bits, 0) <> 0 THEN 1 ELSE 0 END) AS failed_checks, audio_connected_after_ms, audio_send_loss_over_10_pct_pct, audio_send_jitter_over_100_ms_pct, video_receive_frame_rate_at_most_5_fps_pct, mean_actual_video_receive_bit_rate_kbps
FROM calls WHERE verdict <> 'no data'
ORDER BY failed_checks DESC, COALESCE(audio_send_jitter_over_100_ms_pct, -1) DESC, COALESCE(audio_connected_after_ms, -1) DESC, call_id
LIMIT 20;
